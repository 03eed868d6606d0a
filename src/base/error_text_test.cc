/*
 * Checks ErrorText: the table's text for known codes, and the "Unknown Error Posted : <code>" form
 * otherwise.
 */
#include "base/error_text.h"

#include <gtest/gtest.h>

namespace vellaro {
namespace {

TEST(ErrorTextTest, KnownCodesHaveTheirTextOthersTheUnknownForm) {
  EXPECT_EQ(ErrorText(kFileNotFound), "File Not Found");
  EXPECT_EQ(ErrorText(kFileIsLocked), "File Is Already Locked");
  EXPECT_EQ(ErrorText(kKeyFileMustBeRebuilt), "Key File Must Be Rebuilt");
  EXPECT_EQ(ErrorText(kFileSystemError), "File System Error");
  // Codes a driver may report that the program itself never makes.
  EXPECT_EQ(ErrorText(ErrorCode{78}), "Invalid Number Of Parameters ");
  // Codes missing from the table, negative ones too, end with their number in decimal.
  EXPECT_EQ(ErrorText(ErrorCode{1}), "Unknown Error Posted : 1");
  EXPECT_EQ(ErrorText(ErrorCode{-12}), "Unknown Error Posted : -12");
  // Named in ErrorCode yet absent from the table, so it also takes the fallback form.
  EXPECT_EQ(ErrorText(kEvaluationFailed), "Unknown Error Posted : 800");
}

}  // namespace
}  // namespace vellaro
