/*
 * Tests BindingScope through a fixture that binds "Proc" with three parameters, records each
 * call's texts and returns -42. The tests check results, padding, matching without regard to case,
 * the sequences of recorded errors, the failure reasons, the reset of state between evaluations,
 * and Bind's refusals and replacements.
 */
#include "shell/binding_scope.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/error_codes.h"

namespace vellaro {
namespace {

// A scope with one procedure of three parameters that records its calls.
class BindingScopeTest : public testing::Test {
 protected:
  void SetUp() override {
    // ASSERT inside SetUp stops the test if the binding is refused.
    ASSERT_TRUE(scope_.Bind("Proc", 3, [this](std::span<const std::string> t) {
      calls_.emplace_back(t.begin(), t.end());
      return -42LL;
    }));
  }

  BindingScope scope_;
  std::vector<std::vector<std::string>> calls_;
};

TEST_F(BindingScopeTest, CallRunsOnceWithPaddedTexts) {
  EXPECT_EQ(scope_.Evaluate("PROC('a', 5)"), "-42");
  EXPECT_EQ(scope_.error(), kOk);
  ASSERT_EQ(calls_.size(), 1u);
  // The third parameter receives an empty text.
  EXPECT_EQ(calls_[0], (std::vector<std::string>{"a", "5", ""}));

  EXPECT_EQ(scope_.Evaluate("proc(1,2,3)"), "-42");
  EXPECT_EQ(calls_.size(), 2u);
}

TEST_F(BindingScopeTest, FailuresCallNothingAndRecordTheirCodes) {
  struct Case {
    const char* text;
    std::vector<EvaluationError> errors;
  };
  // Two calls in one text are refused as a whole, so neither runs; "Proc$" reads as a call of an
  // unbound name, so it is recorded as unknown. No case reaches the procedure.
  const Case cases[] = {
      {"", {{kEvaluationFailed, ""}}},
      {"Proc()", {{kEvaluationFailed, ""}}},
      {"Proc(1,2,3,4)", {{kEvaluationFailed, ""}}},
      {"Proc('a') Proc('b')", {{kEvaluationFailed, ""}}},
      {"Other('a')", {{kUnknownName, "Other"}, {kEvaluationFailed, ""}}},
      {"Proc$('a')", {{kUnknownName, "Proc$"}, {kEvaluationFailed, ""}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scope_.Evaluate(c.text), "") << c.text;
    EXPECT_EQ(scope_.error(), kEvaluationFailed) << c.text;
    EXPECT_EQ(scope_.errors(), c.errors) << c.text;
  }
  EXPECT_TRUE(calls_.empty());
}

// The caller learns whether a procedure ran, with its result, and why not.
TEST_F(BindingScopeTest, CallResultAndFailureReason) {
  scope_.Evaluate("Proc('a')");
  EXPECT_EQ(scope_.call_result(), -42);
  // "Proc(" fails while the text is being read, and its reason comes from the parser.
  const std::pair<const char*, const char*> cases[] = {
      {"Proc(1,2,3,4)", "Proc takes 1 to 3 arguments, not 4"},
      {"Other('a')", "Other is not a known name"},
      {"Proc(", "an argument is missing"},
  };
  for (const auto& [text, reason] : cases) {
    scope_.Evaluate(text);
    EXPECT_FALSE(scope_.call_result().has_value()) << text;
    EXPECT_EQ(scope_.failure().reason, reason) << text;
  }
  // A lone operand also clears the call result left by the earlier evaluation.
  scope_.Evaluate("'value'");
  EXPECT_FALSE(scope_.call_result().has_value());
}

TEST_F(BindingScopeTest, EvaluationClearsEarlierErrors) {
  scope_.Evaluate("Other(1)");
  // The unknown-name errors from the line above are gone after this evaluation.
  EXPECT_EQ(scope_.Evaluate("'text'"), "text");
  EXPECT_EQ(scope_.error(), kOk);
  EXPECT_TRUE(scope_.errors().empty());
  EXPECT_TRUE(calls_.empty());
}

TEST_F(BindingScopeTest, BindRefusesBadNamesAndCountsAndReplacesByName) {
  auto zero = [](std::span<const std::string>) { return 0LL; };
  EXPECT_FALSE(scope_.Bind("", 1, zero));
  EXPECT_FALSE(scope_.Bind("9x", 1, zero));
  EXPECT_FALSE(scope_.Bind("x", 0, zero));
  // 100 characters is refused and 99 accepted; the call in capitals still finds the binding.
  EXPECT_FALSE(scope_.Bind(std::string(100, 'x'), 1, zero));
  EXPECT_TRUE(scope_.Bind(std::string(99, 'x'), 1, zero));
  EXPECT_EQ(scope_.Evaluate(std::string(99, 'X') + "(1)"), "0");

  // A name over 99 characters is never bound, whatever its first 99 are.
  std::string long_name = std::string(99, 'x') + "y";
  // Fails as unknown, and the error keeps all 100 characters.
  EXPECT_EQ(scope_.Evaluate(long_name + "(1)"), "");
  EXPECT_EQ(scope_.errors().front(),
            (EvaluationError{kUnknownName, long_name}));

  // Replaces the fixture's Proc with a one-parameter procedure, so Proc(1,2) now has too many
  // arguments and the recording lambda never runs.
  EXPECT_TRUE(scope_.Bind("PROC", 1, zero));
  EXPECT_EQ(scope_.Evaluate("Proc(1)"), "0");
  EXPECT_EQ(scope_.Evaluate("Proc(1,2)"), "");
  EXPECT_TRUE(calls_.empty());
}

}  // namespace
}  // namespace vellaro
