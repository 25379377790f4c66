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
#include <string>

#include "bbsdata/user_record.h"
#include "core/run_context.h"

namespace vestran {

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
