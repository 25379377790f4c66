/*
 * Describes files without opening any. ReadFile and TrustedFile fill in the common fields, and the
 * more special makers start from one of them and set further flags. The makers for the BBS's own
 * files add names from the configuration and record sizes from the release, so a wrong release
 * gives wrong minimum sizes.
 */
#include "core/job_files.h"

#include <utility>

#include "bbsdata/last_caller_file.h"

namespace vestran {

JobFileSource SourceOf(const RunContext& ctx) {
  // The result points into ctx, which must outlive it; a later change to ctx.config shows through.
  return {ctx.bbs_directory, ctx.release.release, &ctx.config};
}

JobFile ReadFile(std::string dos_name, WhenMissing when_missing) {
  JobFile file;
  file.dos_name = std::move(dos_name);
  file.when_missing = when_missing;
  file.read = true;
  return file;
}

JobFile TextFile(std::string dos_name, LineUse use) {
  JobFile file = ReadFile(std::move(dos_name));
  file.lines = use;
  return file;
}

JobFile RecordFile(std::string dos_name, size_t record_size, uint64_t min_records,
                   WhenMissing when_missing) {
  JobFile file = ReadFile(std::move(dos_name), when_missing);
  file.record_size = record_size;
  // An unknown record size of 0 makes the minimum 0 too, whatever min_records says.
  file.min_size = min_records * record_size;
  return file;
}

JobFile ScratchFile(std::string dos_name) {
  // Trusted because the job writes into it, and kMade because its absence beforehand is normal.
  JobFile file = TrustedFile(std::move(dos_name), WhenMissing::kMade);
  file.read = file.write = true;
  return file;
}

JobFile TrustedFile(std::string dos_name, WhenMissing when_missing) {
  JobFile file;
  file.dos_name = std::move(dos_name);
  file.when_missing = when_missing;
  file.trusted = true;
  return file;
}

JobFile WorkDirectory(std::string dos_name) {
  JobFile directory;
  directory.dos_name = std::move(dos_name);
  directory.kind = JobFile::Kind::kDirectory;
  directory.trusted = true;
  return directory;
}

JobFile ComspecProgram() {
  JobFile program;
  program.kind = JobFile::Kind::kProgram;
  return program;
}

SettingsFile SettingsFileOf(std::string check_name, std::string read_name) {
  SettingsFile settings{ReadFile(std::move(check_name)),
                        TextFile(std::move(read_name), LineUse::kRead)};
  // Only the entry the job looks for carries the mark; the one its reader uses does not.
  settings.found.made_by_setup = true;
  return settings;
}

JobFile ConfigFile(const JobFileSource& run) {
  JobFile file = ReadFile(run.bbs_directory + kConfigFileName);
  // Without a release the file is still listed, but with no minimum size.
  if (run.bbs != nullptr) file.min_size = run.bbs->config.size;
  return file;
}

JobFile HistoryFile(const BbsRelease& bbs, const ConfigRecord& config) {
  // The path and name are simply joined, so the configured path must bring its own closing
  // backslash.
  return RecordFile(config.DataPath() + kHistoryFileName, bbs.history.size, 1);
}

JobFile LastCallerFile(const BbsRelease& bbs, const ConfigRecord& config, uint64_t min_records) {
  // Where the BBS removes it at its day change, a missing one is an empty
  // one.
  const LastCallerLayout& layout = bbs.last_callers;
  return RecordFile(config.DataPath() + kLastCallerFileName, layout.record.size, min_records,
                    layout.missing_is_empty ? WhenMissing::kMadeByBbs : WhenMissing::kStops);
}

JobFile UserFile(const BbsRelease& bbs, const std::string& name, uint64_t min_records) {
  return RecordFile(name, bbs.user.record.size, min_records);
}

JobFile RewrittenUserFile(const BbsRelease* bbs, const std::string& name, uint64_t min_records) {
  JobFile file = RecordFile(name, bbs != nullptr ? bbs->user.record.size : 0, min_records);
  file.write = file.trusted = true;
  // Compares addresses, not contents: a copy of kMid1990sRelease would count as a later release
  // and have partial records refused.
  if (bbs != nullptr && bbs != &kMid1990sRelease) file.refuses_partial = bbs;
  return file;
}

void AddTo(JobFiles& files, const std::optional<JobFile>& file) {
  if (file) files.push_back(*file);
}

}  // namespace vestran
