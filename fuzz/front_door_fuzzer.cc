// The FrontDoor mail bulletin on a fake BBS whose Fdnet.dat, Color.Dat and
// mailer files (Outbound.his, inbound.his, Lastcall.FD) are the input's five
// files.  The mailer files lie in the directory the fuzzed Fdnet.dat names.
#include "bulletins/front_door.h"
#include "fuzz/fuzz_support.h"
#include "settings/network_list.h"
#include "tests/testing/fake_bbs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto files = vestran::fuzz::SplitFiles(data, size, 5);
  vestran::testing::FakeBbs bbs;
  bbs.fs.AddFile("C:\\RG\\TEXT\\BULL1.ASC", "");
  // Start-up is done before the fuzzed directory can shadow the BBS's files.
  vestran::RunContext ctx = bbs.LoadedContext();
  std::string dir;
  if (files[0]) {
    bbs.fs.AddFile("Fdnet.dat", *files[0]);
    // FrontDoor's directory as the job reads it.  A list that is no list
    // fails the same way in the job.
    try {
      dir = vestran::ReadNetworkList(bbs.fs, "Fdnet.dat").front_door_path;
    } catch (const vestran::RunError&) {
    }
  }
  const char* names[] = {"Color.Dat", "\\Outbound.his", "\\inbound.his", "\\Lastcall.FD"};
  for (size_t i = 1; i < files.size(); ++i) {
    if (files[i]) bbs.fs.AddFile(i == 1 ? names[0] : dir + names[i - 1], *files[i]);
  }
  vestran::fuzz::RunExpectingErrors([&] { vestran::RunFrontDoorJob(ctx); });
  return 0;
}
