// Fdnet.dat as anything the sysop's editor may leave: the list reads, or
// ends with error 106 for a zone that is no number.
#include "fuzz/fuzz_support.h"
#include "settings/network_list.h"
#include "tests/testing/fakes.h"

using vestran::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vestran::testing::FakeFileSystem fs;
  fs.AddFile("Fdnet.dat", std::string(reinterpret_cast<const char*>(data), size));
  try {
    vestran::NetworkList list = vestran::ReadNetworkList(fs, "FdNet.dat");
    Check(list.front_door_path.size() <= vestran::kNetworkTextCapacity, "path too long");
    for (const vestran::NetworkEntry& entry : list.entries) {
      Check(entry.description.size() <= vestran::kNetworkTextCapacity, "name too long");
      Check(entry.description.find_first_of("\r\n") == std::string::npos, "name spans lines");
    }
  } catch (const vestran::RunError& e) {
    Check(e.code() == vestran::kInvalidNumericFormat, "the list failed with another error");
  }
  return 0;
}
