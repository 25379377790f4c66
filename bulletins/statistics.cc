// The system statistics bulletin ("-S"): two screens, the latest day's
// figures from the history file and the BBS's running totals from its
// configuration, labelled in the colours of system.dat.
//
// Most pieces are three-colour texts: colour A before the first character,
// B before the second, C before the rest.  Sn below is colour slot n.
#include "bulletins/statistics.h"

#include "console/status_screen.h"
#include "core/bulletin.h"
#include "core/sysop_log.h"
#include "system/cp437.h"

namespace vestran {
namespace {

constexpr char kTitle[] = "|10 \xFE |15 System Statistics for : ";
constexpr char kSeparator[] = "-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=";

// A label in colour slots first_slot to first_slot + 2.
struct Label {
  const char* text;
  int first_slot;
};

class StatisticsWriter {
 public:
  StatisticsWriter(RunContext& ctx, Bulletin& out) : ctx_(ctx), out_(out) {}

  void DailyPage(const HistoryRecord& day, const std::string& bar) {
    Separator();
    CounterRow({"SYSTEM CALLS: ", 1}, day.calls);
    CounterRow({"NEW USERS   : ", 7}, day.new_users);
    CounterRow({"PUBLIC MAIL : ", 13}, day.public_posts);
    Piece({"PRIV. EMAIL : ", 7});
    Counter(day.private_mail);
    out_.Write(std::string(9, ' '));
    Piece({"SYSTEM ACTIVITY : ", 10});
    out_.WriteTricolour(bar, "|02", "|10", "|15");
    out_.WriteLine("|12" + PercentText(day.active_minutes) + "%");
    CounterRow({"FEEDBACK    : ", 1}, day.feedback);
    CounterRow({"DOWNLOADS   : ", 4}, day.downloads);
    Piece({"DOWNLOADS-K : ", 13});
    Counter(day.download_kbytes);
    Piece({"Kbytes", 4});
    out_.WriteLine("");
    CounterRow({"UPLOADS     : ", 10}, day.uploads);
    Piece({"UPLOADS-K   : ", 7});
    Counter(day.upload_kbytes);
    Piece({"Kbytes", 1});
    out_.WriteLine("");
    CounterRow({"ERRORS      : ", 1}, day.errors);
  }

  void TotalsPage(const ConfigRecord& config) {
    Separator();
    Piece({"Other System Information", 1});
    out_.WriteLine("");
    Separator();
    TotalRow({"Total Days Active     :", 13}, config.TotalDaysActive());
    TotalRow({"Total System Calls    :", 1}, config.TotalCalls());
    TotalRow({"Total # of Posts      :", 7}, config.TotalPosts());
    TotalRow({"Total # of Downloads  :", 1}, config.TotalDownloads());
    TotalRow({"Total # of Uploads    :", 4}, config.TotalUploads());
  }

 private:
  void Piece(const Label& label) {
    const ColourSet& s = ctx_.colours;
    size_t i = static_cast<size_t>(label.first_slot - 1);
    out_.WriteTricolour(label.text, s[i], s[i + 1], s[i + 2]);
  }
  void Counter(int64_t value) { out_.WriteTricolour(CounterText(value), "|01", "|09", "|11"); }
  void Separator() { out_.WriteTricolourLine(kSeparator, "|01", "|09", "|15"); }

  void CounterRow(const Label& label, int64_t value) {
    Piece(label);
    Counter(value);
    out_.WriteLine("");
  }
  void TotalRow(const Label& label, int64_t value) {
    Piece(label);
    out_.WriteLine("|01" + std::to_string(value));
  }

  RunContext& ctx_;
  Bulletin& out_;
};

}  // namespace

std::string PercentText(int32_t active_minutes) {
  // Tenths of a percent: minutes * 1000 / 1440 = minutes * 25 / 36, rounded
  // in whole numbers so that no binary fraction tips a half either way.
  const int64_t minutes = active_minutes;
  const uint64_t magnitude = static_cast<uint64_t>(minutes < 0 ? -minutes : minutes);
  const uint64_t tenths = (magnitude * 25 + 18) / 36;
  std::string text = std::string(minutes < 0 ? "-" : "") + std::to_string(tenths / 10) + "." +
                     std::to_string(tenths % 10);
  if (text.size() < 5) text.insert(0, 5 - text.size(), ' ');
  return text;
}

JobFiles StatisticsFiles::All() const {
  JobFiles files = {colours, config};
  AddTo(files, history);
  AddTo(files, sysop_log);
  return files;
}

StatisticsFiles StatisticsFilesOf(const JobFileSource& run) {
  StatisticsFiles files;
  files.colours = TextFile("system.dat", LineUse::kRead);
  files.config = ConfigFile(run);
  files.sysop_log = SysopLogFile(run);
  if (run.config != nullptr) files.history = HistoryFile(*run.bbs, *run.config);
  return files;
}

void RunStatisticsJob(RunContext& ctx) {
  const StatisticsFiles files = StatisticsFilesOf(SourceOf(ctx));
  Bulletin bulletin(ctx);
  SysopLog(ctx).WriteLines(
      {std::string(1, cp437::kBlock) + " System Statistics/ Users Birthdays Generated!"});
  MarkJobStarted(ctx.console(), kRowStatistics);
  bulletin.WriteLine("%CL");
  LoadColourSet(ctx, files.colours.dos_name, 15);
  // The figures are read afresh, as the BBS may have moved on since start-up.
  ctx.config = ReadConfigRecord(ctx.fs(), ctx.bbs_directory, ctx.bbs().config);
  ctx.latest_history = LoadLatestHistory(ctx.fs(), ctx.config.DataPath(), ctx.bbs().history);
  ctx.activity_percent = ActivityPercent(ctx.latest_history.active_minutes);
  std::string bar = ActivityBar(ctx.latest_history.active_minutes);

  StatisticsWriter page(ctx, bulletin);
  bulletin.BannerLine();
  bulletin.RuleLine();
  bulletin.TitleLine(kTitle);
  bulletin.RuleLine();
  page.DailyPage(ctx.latest_history, bar);
  bulletin.Footer();

  bulletin.WriteLine("%CL");
  page.TotalsPage(ctx.config);
  bulletin.Footer();
  bulletin.Close();
  MarkJobDone(ctx.console(), kRowStatistics);
}

}  // namespace vestran
