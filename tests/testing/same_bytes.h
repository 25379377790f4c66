// Compares two files' bytes and, when they differ, says where: the first
// differing offset (with its record number for record files) instead of
// printing both files whole.
#ifndef VESTRAN_TESTS_TESTING_SAME_BYTES_H_
#define VESTRAN_TESTS_TESTING_SAME_BYTES_H_

#include <gtest/gtest.h>

#include <string>

namespace vestran::testing {

inline ::testing::AssertionResult SameBytes(const std::string& actual, const std::string& expected,
                                            size_t record_size = 0) {
  if (actual == expected) return ::testing::AssertionSuccess();
  size_t i = 0;
  while (i < actual.size() && i < expected.size() && actual[i] == expected[i]) ++i;
  ::testing::AssertionResult failure = ::testing::AssertionFailure();
  failure << "sizes " << actual.size() << " and " << expected.size() << ", first difference at "
          << i;
  if (record_size != 0)
    failure << " (record " << i / record_size << ", offset " << i % record_size << ")";
  if (i < actual.size() && i < expected.size()) {
    failure << ": " << int{static_cast<uint8_t>(actual[i])} << " instead of "
            << int{static_cast<uint8_t>(expected[i])};
  }
  return failure;
}

}  // namespace vestran::testing

#endif  // VESTRAN_TESTS_TESTING_SAME_BYTES_H_
