/*
 * Keeps bound procedures in a vector searched in order, comparing names without regard to ASCII
 * case. Evaluate resets its recorded state, parses the whole text with ParseCallExpression, finds
 * the binding and checks the argument count before it calls the procedure with the arguments
 * padded to the bound count. Every failure goes through Fail, which appends to errors_ and returns
 * the empty text that Evaluate hands back.
 */
#include "shell/binding_scope.h"

#include <optional>

#include "base/ascii.h"
#include "base/error_codes.h"
#include "base/text.h"
#include "shell/call_parser.h"

namespace vellaro {
namespace {

// The longest name that can be bound.
constexpr std::size_t kMaxNameLength = 99;

bool SameName(std::string_view a, std::string_view b) {
  return EqualsIgnoringAsciiCase(a, b);
}

}  // namespace

bool BindingScope::Bind(std::string_view name, int parameter_count,
                        Procedure procedure) {
  // A name of 100 or more characters is refused even if it is otherwise well formed.
  if (name.size() > kMaxNameLength || !IsNameToken(name) ||
      parameter_count < 1) {
    return false;
  }
  Binding binding{std::string(name), parameter_count, std::move(procedure)};
  for (Binding& existing : bindings_) {
    if (SameName(existing.name, name)) {
      // Replaces in place and stores the new spelling, so binding "PROC" over "Proc" keeps its
      // position and is then stored as "PROC".
      existing = std::move(binding);
      return true;
    }
  }
  bindings_.push_back(std::move(binding));
  return true;
}

std::string BindingScope::Evaluate(std::string_view expression) {
  // All three are reset so that errors(), failure() and call_result() describe only this
  // evaluation.
  errors_.clear();
  failure_ = CallTextFailure{};
  call_result_.reset();
  std::optional<CallExpression> parsed =
      ParseCallExpression(expression, &failure_);
  if (!parsed) return Fail(kEvaluationFailed);
  // A lone operand returns its own text; call_result_ stays empty.
  if (!parsed->is_call) return parsed->value;

  const Binding* binding = Find(parsed->name);
  if (binding == nullptr) {
    failure_ = CallTextFailure{0, parsed->name + " is not a known name"};
    // Records kUnknownName with the name as written, then kEvaluationFailed; only the second
    // Fail's empty return is passed on.
    Fail(kUnknownName, parsed->name);
    return Fail(kEvaluationFailed);
  }
  std::vector<std::string>& texts = parsed->arguments;
  std::size_t parameter_count =
      static_cast<std::size_t>(binding->parameter_count);
  // Fewer arguments than parameters are accepted; too many fail with column 0.
  if (texts.size() > parameter_count) {
    failure_ = CallTextFailure{
        0, binding->name + " takes 1 to " + Decimal(binding->parameter_count) +
               " arguments, not " +
               Decimal(static_cast<long long>(texts.size()))};
    return Fail(kEvaluationFailed);
  }
  // Pads missing arguments with empty texts, so ('a', 5) for three parameters becomes "a", "5",
  // "".
  texts.resize(parameter_count);
  call_result_ = binding->procedure(texts);
  // The result in decimal, for example -42 becomes "-42".
  return Decimal(*call_result_);
}

const BindingScope::Binding* BindingScope::Find(std::string_view name) const {
  for (const Binding& binding : bindings_) {
    if (SameName(binding.name, name)) return &binding;
  }
  return nullptr;
}

std::string BindingScope::Fail(ErrorCode code, std::string name) {
  errors_.push_back(EvaluationError{code, std::move(name)});
  return std::string();
}

}  // namespace vellaro
