// Whole files of records, as the BBS and the mailer write them: used by the
// sample-tree writer, the demo and the tests to build BBS trees.
#ifndef VESTRAN_BBSDATA_RECORD_WRITERS_H_
#define VESTRAN_BBSDATA_RECORD_WRITERS_H_

#include <string>
#include <vector>

#include "bbsdata/config_record.h"
#include "bbsdata/front_door_records.h"
#include "bbsdata/history_record.h"
#include "bbsdata/last_caller_record.h"
#include "bbsdata/user_record.h"

namespace vestran {

std::string EncodeConfigFile(const ConfigRecord& config);
std::string EncodeHistoryFile(const std::vector<HistoryRecord>& days);
// Record 0 first; the caller puts the BBS's "no user" record there.
std::string EncodeUserFile(const std::vector<UserRecord>& users);
std::string EncodeLastCallerFile(const std::vector<LastCallerRecord>& callers);
std::string EncodeMailHistoryFile(const std::vector<MailHistoryRecord>& records);
std::string EncodeMailerStatsFile(const std::vector<MailerStatsRecord>& records);

}  // namespace vestran

#endif  // VESTRAN_BBSDATA_RECORD_WRITERS_H_
