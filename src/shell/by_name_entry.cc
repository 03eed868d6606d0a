/*
 * Turns the 27 text arguments of a by-name call into one EmlParams and hands it to MakeEMLFile.
 * Three constant tables pair each 1-based position with a member pointer, split by the field's
 * type, and between them they cover positions 1 to 27 once each. EmlParamsFromTexts walks each
 * table and reads every position through TextAt, so a short argument list leaves the unreached
 * fields empty or converted from empty text. MakeEMLFileSW adds the caller's extras before
 * building, and BindMakeEMLFileSW registers that path in a BindingScope through a lambda that
 * holds references.
 */
#include "shell/by_name_entry.h"

#include "mail/make_eml_file.h"
#include "shell/number_conversion.h"

namespace vellaro {
namespace {

// Where each of the 27 parameters goes, by its 1-based position.
template <typename T>
struct Slot {
  int position;
  // Applied to one EmlParams with .*, so a single loop per table can fill fields of the same type.
  T EmlParams::*field;
};

// Fifteen text fields are copied as written, trailing blanks kept; the positions here and in the
// two number tables must not overlap.
constexpr Slot<std::string> kTextSlots[] = {
    {1, &EmlParams::eml_file_name},    {3, &EmlParams::mail_to},
    {4, &EmlParams::mail_subject},     {7, &EmlParams::mail_cc},
    {8, &EmlParams::mail_bcc},         {10, &EmlParams::rtf_name},
    {11, &EmlParams::rtf_copy_folder}, {12, &EmlParams::up_image},
    {13, &EmlParams::down_image},      {14, &EmlParams::font_face},
    {22, &EmlParams::sound_file},      {23, &EmlParams::sound_loop},
    {24, &EmlParams::priority},        {26, &EmlParams::paper_name},
    {27, &EmlParams::mail_from},
};

// These go through WholeNumberFromText; the test shows "-1" staying -1 and "8270.5" giving 8270.
constexpr Slot<std::int32_t> kWholeNumberSlots[] = {
    {5, &EmlParams::bg_color},     {16, &EmlParams::font_color},
    {18, &EmlParams::left_margin}, {19, &EmlParams::top_margin},
    {20, &EmlParams::page_width},  {21, &EmlParams::page_height},
};

// These go through SmallNumberFromText into one byte; the test shows "300" giving 44 and "-1"
// giving 255.
constexpr Slot<std::uint8_t> kSmallNumberSlots[] = {
    {2, &EmlParams::page_count},    {6, &EmlParams::scale_percent},
    {9, &EmlParams::no_rtf},        {15, &EmlParams::font_size},
    {17, &EmlParams::content_mode}, {25, &EmlParams::landscape},
};

// The text at a 1-based position; empty past the end.
std::string_view TextAt(std::span<const std::string> texts, int position) {
  // Positions start at 1, so position 27 reads index 26; with only one text, index 26 is out of
  // range and the view is empty.
  std::size_t index = static_cast<std::size_t>(position - 1);
  return index < texts.size() ? std::string_view(texts[index])
                              : std::string_view();
}

}  // namespace

EmlParams EmlParamsFromTexts(std::span<const std::string> texts) {
  EmlParams params;
  for (const auto& slot : kTextSlots) {
    // The view points into the caller's texts, so it is copied into a string that the params own.
    params.*slot.field = std::string(TextAt(texts, slot.position));
  }
  for (const auto& slot : kWholeNumberSlots) {
    params.*slot.field = WholeNumberFromText(TextAt(texts, slot.position));
  }
  for (const auto& slot : kSmallNumberSlots) {
    params.*slot.field = SmallNumberFromText(TextAt(texts, slot.position));
  }
  return params;
}

std::uint8_t MakeEMLFileSW(Env& env, const AppState& state,
                           std::span<const std::string> texts,
                           const EmlExtras& extras) {
  EmlParams params = EmlParamsFromTexts(texts);
  // Set after the conversion, because EmlParamsFromTexts leaves extras at their default.
  params.extras = extras;
  // The builder's result is narrowed to one byte unchanged; the binding then widens it again.
  return static_cast<std::uint8_t>(MakeEMLFile(env, state, params));
}

void BindMakeEMLFileSW(BindingScope& scope, Env& env, const AppState& state,
                       const EmlExtras& extras) {
  scope.Bind(
      kMakeEMLFileSWName, kMakeEMLFileSWParameterCount,
      [&env, &state, &extras](std::span<const std::string> texts) {
        // The lambda holds env, state and extras by reference, so every later Evaluate reads them
        // as they stand at that moment.
        return static_cast<long long>(MakeEMLFileSW(env, state, texts, extras));
      });
}

}  // namespace vellaro
