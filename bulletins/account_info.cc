// The account information bulletin ("-I"): a fixed screen of the BBS's
// per-caller display codes ("%RN" the account's name, "%SL" its security
// level, and so on), which the BBS fills in for whoever views it.  No user
// data is read.
#include "bulletins/account_info.h"

#include "console/status_screen.h"
#include "core/bulletin.h"
#include "core/sysop_log.h"
#include "system/cp437.h"

namespace vestran {
namespace {

constexpr char kTitle[] = "|10 \xFE |15 User Account information : ";

// "\xFE" is the block.  Lines 8 and 10 start with a plain blank, line 5 in
// light red, the others in white: the BBS shows them as written.
constexpr const char* kBody[] = {
    " ",
    "|15 |08\xFE|15 Account Registered to : |12%RN",
    "|15 |08\xFE|15 Account Security : |12%SL",
    "|15 |08\xFE|15 Account Expires in |12%EX|15 Days.",
    "|12 |08\xFE|15 Date of Expiration|12 |15:|12 %ED.",
    " ",
    "|15 |08\xFE|15 You called a total of |12%TC|15 times.",
    " |08\xFE|15 You last called on : |12%LC",
    "|15 |08\xFE|15 You have Download a total of |12%DL|15 files totaling |12%DK|15k",
    " |08\xFE|15 You have |12%CR|15 credits left",
    " ",
};

}  // namespace

JobFiles AccountInfoFiles::All() const {
  JobFiles files;
  AddTo(files, sysop_log);
  return files;
}

AccountInfoFiles AccountInfoFilesOf(const JobFileSource& run) { return {SysopLogFile(run)}; }

void RunAccountInfoJob(RunContext& ctx) {
  Bulletin bulletin(ctx);
  SysopLog(ctx).WriteLines({std::string(1, cp437::kBlock) + " User Information Generated!"});
  MarkJobStarted(ctx.console(), kRowAccountInfo);
  bulletin.Header(kTitle);
  for (const char* line : kBody) bulletin.WriteLine(line);
  bulletin.Footer();
  bulletin.Close();
  MarkJobDone(ctx.console(), kRowAccountInfo);
}

}  // namespace vestran
