/*
 * Tests that Status keeps a path only for failures and owns its copy. It also checks that copy,
 * assignment and move all give the same text, that operator<< prints ToString, and that WithPath
 * fills in only a missing path of a failure.
 */
#include "base/status.h"

#include <gtest/gtest.h>

#include <sstream>
#include <utility>

namespace vellaro {
namespace {

TEST(StatusTest, SuccessHoldsNoPathAndFailureKeepsItsOwn) {
  const Status ok(kOk, "/w/kept-nowhere");
  EXPECT_TRUE(ok.ok());
  EXPECT_EQ(ok.path(), "");
  EXPECT_EQ(ok.ToString(), "OK");

  std::string path = "/w/KQ/11.WMF";
  const Status missing(kFileNotFound, path);
  // Changing the source string after construction shows that the Status holds its own copy rather
  // than a view.
  path = "changed";  // the status owns a copy
  EXPECT_FALSE(missing.ok());
  EXPECT_EQ(missing, kFileNotFound);
  EXPECT_EQ(missing.path(), "/w/KQ/11.WMF");
  EXPECT_EQ(missing.ToString(), "File Not Found (2): /w/KQ/11.WMF");

  Status copy = missing;
  Status assigned;
  assigned = copy;
  // Moving out of `copy` after it was assigned from still leaves `assigned` with its own path.
  const Status moved = std::move(copy);
  EXPECT_EQ(assigned.ToString(), missing.ToString());
  EXPECT_EQ(moved.ToString(), missing.ToString());

  std::ostringstream printed;
  printed << Status(kFileIsLocked);
  EXPECT_EQ(printed.str(), "File Is Already Locked (32)");
}

TEST(StatusTest, WithPathNamesOnlyAFailureWithoutOne) {
  EXPECT_EQ(Status(kAccessDenied).WithPath("/w/a").path(), "/w/a");
  EXPECT_EQ(Status(kAccessDenied, "/w/a").WithPath("/w/b").path(), "/w/a");
  EXPECT_EQ(Status().WithPath("/w/a").path(), "");
}

}  // namespace
}  // namespace vellaro
