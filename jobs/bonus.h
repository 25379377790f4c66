// The random user bonus ("-R"): one recent caller drawn by lot from
// Laston.dat receives the credits and minutes of RandUset.Dat in every user
// record named like them in capitals, and a bulletin announces the award.
//
// The drawn name travels through two scratch files in the current directory,
// as it did in the BBS's DOS tool, and both stay behind for the sysop:
// StoreNam.Dat holds the name as stored (no line end), Test.Dat the name in
// capitals and CR LF.
#ifndef VESTRAN_JOBS_BONUS_H_
#define VESTRAN_JOBS_BONUS_H_

#include <cstdint>
#include <optional>
#include <string>

#include "bbsdata/last_caller_record.h"
#include "bbsdata/user_record.h"
#include "core/job_files.h"
#include "core/run_context.h"

namespace vestran {

// What the bonus uses (core/job_files.h).
struct BonusFiles {
  SettingsFile settings;  // RandUset.Dat, the award
  // Laston.dat, where Renegade.dat gives it.  Where every record may be
  // drawn, a record is drawn from the file as it is, so an empty one is a
  // read past its end; elsewhere a night without a call to draw gives
  // nothing and is no failure.
  std::optional<JobFile> callers;
  JobFile store_name;  // StoreNam.Dat, the drawn name
  JobFile test;        // Test.Dat, the name in capitals
  // The user file, rewritten: record 0 and at least one user, as a user is
  // read before the end is tested for.
  std::optional<JobFile> users;
  std::optional<JobFile> sysop_log;
  JobFiles All() const;
};
BonusFiles BonusFilesOf(const JobFileSource& run);

// Whether every record of the layout may be drawn: the layouts that mark
// neither callers who chose to be unseen nor calls still going on.
bool EveryCallMayBeDrawn(const LastCallerLayout& layout);

// A call that may be drawn where not every one may: a visible caller whose
// call has ended.
bool MayBeDrawn(const LastCallerRecord& call);

void RunBonusJob(RunContext& ctx);

// The name with "a" to "z" in capitals; every other byte, code page 437
// letters too, as it is.
std::string LuckyName(const std::string& name);

// Adds the award with two's-complement wrap-around within the field.
void AwardCredits(UserRecord& user, int16_t award);
void AwardMinutes(UserRecord& user, int16_t award);

// The bulletin's award line, without its line end.
std::string AwardLine(const std::string& lucky_name, int16_t credit_award, int16_t minutes_award);

}  // namespace vestran

#endif  // VESTRAN_JOBS_BONUS_H_
