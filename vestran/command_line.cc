#include "vestran/command_line.h"

#include <algorithm>

namespace vestran {
namespace {

constexpr size_t kSlots = 9;

// The arguments [begin, end) that stand among the switches: before the
// base name, which is the second last argument, or the tenth of more than
// eleven.
size_t SwitchesEnd(size_t count) { return count <= kSlots + 2 ? count - 2 : kSlots; }

std::string SwitchList(const std::array<JobEntry, 9>& jobs) {
  std::string list;
  for (const JobEntry& job : jobs) list += std::string(list.empty() ? "" : " ") + job.upper_switch;
  return list;
}

bool IsJobSwitch(const std::string& arg, const std::array<JobEntry, 9>& jobs) {
  return std::any_of(jobs.begin(), jobs.end(), [&](const JobEntry& job) {
    return arg == job.upper_switch || arg == job.lower_switch;
  });
}

// An argument as it can be shown: control bytes as '?'.
std::string Shown(std::string arg) {
  for (char& c : arg) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return arg;
}

}  // namespace

CommandLine ReadCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  // Anywhere but in the last two places, the base name and the directory:
  // the nightly line with --check added after its nine switches is a check,
  // not a run whose base name is "--check".
  const size_t end = args.size() < 3 ? args.size() : args.size() - 2;
  bool help = false, version = false, check = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (i < end && (arg == "--help" || arg == "--version" || arg == "--check")) {
      help = help || arg == "--help";
      version = version || arg == "--version";
      check = check || arg == "--check";
      continue;
    }
    line.args.push_back(arg);
  }
  line.kind = help      ? CommandKind::kHelp
              : version ? CommandKind::kVersion
              : check   ? CommandKind::kCheck
                        : CommandKind::kRun;
  return line;
}

std::vector<std::string> NotASwitchLines(const std::vector<std::string>& args,
                                         const std::array<JobEntry, 9>& jobs) {
  std::vector<std::string> lines;
  if (args.size() < 3) return lines;
  const size_t end = SwitchesEnd(args.size());
  for (size_t i = 0; i < args.size(); ++i) {
    const bool after_directory = i >= kSlots + 2;
    if ((i < end && !IsJobSwitch(args[i], jobs)) || after_directory) {
      lines.push_back("vestran: " + Shown(args[i]) +
                      " is not a switch, ignored; the switches are " + SwitchList(jobs));
    }
  }
  return lines;
}

bool AsksForAJob(const std::array<std::string, kOptionSlotCount>& slots,
                 const std::array<JobEntry, 9>& jobs) {
  return std::any_of(slots.begin(), slots.end(),
                     [&](const std::string& slot) { return IsJobSwitch(slot, jobs); });
}

std::string NoJobLine(const std::array<JobEntry, 9>& jobs) {
  return "vestran: no switch asks for a job, so nothing was done; the switches are " +
         SwitchList(jobs);
}

}  // namespace vestran
