// The users' birthdays bulletin ("-B"): every user born in the current
// month, one name a line, in the user file's order, between two borders.
//
// The current month is the first two characters of the latest history
// record's date, not the clock's: the list follows the BBS's own day.  A
// user matches when the two bytes at the start of the birth date (MM/DD/YY)
// are the same two characters, whatever the field's length byte says; in
// the later releases, whose birth dates are packed, when the month of the
// date is the same.  A birth date the BBS stores for "not given" is no
// month, and a user the BBS marks deleted is never listed.
#include "bulletins/birthdays.h"

#include "bbsdata/user_file.h"
#include "console/status_screen.h"
#include "core/bulletin.h"
#include "system/cp437.h"

namespace vestran {
namespace {

constexpr char kTitle[] = "|10 \xFE |15 Users celebrating birthdays: ";

void Border(Bulletin& bulletin) {
  bulletin.WriteLine("|01" + std::string(27, cp437::kLightHorizontal));
}

}  // namespace

JobFiles BirthdaysFiles::All() const {
  JobFiles files;
  AddTo(files, users);
  return files;
}

BirthdaysFiles BirthdaysFilesOf(const JobFileSource& run) {
  BirthdaysFiles files;
  if (run.config != nullptr) {
    files.users = UserFile(*run.bbs, run.config->DataPath() + kUserFileName, 2);
  }
  return files;
}

void RunBirthdaysJob(RunContext& ctx) {
  const BirthdaysFiles files = BirthdaysFilesOf(SourceOf(ctx));
  MarkJobStarted(ctx.console(), kRowBirthdays);
  Bulletin bulletin(ctx);
  bulletin.Header(kTitle);
  Border(bulletin);

  UserFileReader users(ctx.fs(), files.users->dos_name, ctx.bbs().user);
  const std::string month = ctx.latest_history.stored_month;
  // The BBS's tools read a user before they test for the end, so a file of
  // record 0 alone fails here with a read past the end (BirthdaysFiles).
  UserRecord user(ctx.bbs().user);
  do {
    users.ReadNext(user);
    if (!user.Deleted() && user.BirthMonth() == month) {
      bulletin.WriteTricolourLine(user.Name(), "|04", "|12", "|15");
    }
  } while (!users.AtEnd());

  Border(bulletin);
  bulletin.Footer(/*closing_rule=*/false);
  bulletin.Close();
  users.Close();
  MarkJobDone(ctx.console(), kRowBirthdays);
}

}  // namespace vestran
