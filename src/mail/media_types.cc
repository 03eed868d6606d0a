/*
 * Maps a file name to a media type by testing each table entry's extension, in table order, as a
 * case-folded suffix of the name; the first match wins, and a name matching none gets the
 * octet-stream type.
 */
#include "mail/media_types.h"

#include <algorithm>

namespace vellaro {
namespace {

struct MediaType {
  std::string_view extension;  // lower case, with the dot
  std::string_view type;
};

// The files a report's message carries: documents, pictures, sounds.
constexpr MediaType kMediaTypes[] = {
    {".rtf", "application/rtf"},
    {".pdf", "application/pdf"},
    {".wmf", "image/wmf"},
    {".emf", "image/emf"},
    {".png", "image/png"},
    {".gif", "image/gif"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".bmp", "image/bmp"},
    {".tif", "image/tiff"},
    {".tiff", "image/tiff"},
    {".svg", "image/svg+xml"},
    {".wav", "audio/wav"},
    {".mp3", "audio/mpeg"},
    {".mid", "audio/midi"},
    {".midi", "audio/midi"},
    {".au", "audio/basic"},
    {".snd", "audio/basic"},
    {".aif", "audio/aiff"},
    {".aiff", "audio/aiff"},
    {".ogg", "audio/ogg"},
    {".wma", "audio/x-ms-wma"},
    {".txt", "text/plain"},
    {".csv", "text/csv"},
    {".htm", "text/html"},
    {".html", "text/html"},
    {".xml", "application/xml"},
    {".zip", "application/zip"},
    {".doc", "application/msword"},
    {".xls", "application/vnd.ms-excel"},
    {".docx",
     "application/vnd.openxmlformats-officedocument.wordprocessingml."
     "document"},
    {".xlsx",
     "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
};

constexpr std::string_view kUnknownType = "application/octet-stream";

// Folds ASCII capitals only; any other byte, including those above 127, is returned unchanged.
char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

// Only the name's character is folded, so the table's extensions must stay lower case; a name
// shorter than the suffix never matches. Example: "Chime.WAV" ends with ".wav".
bool EndsWithFolded(std::string_view name, std::string_view suffix) {
  return name.size() >= suffix.size() &&
         std::equal(suffix.begin(), suffix.end(),
                    name.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                    [](char a, char b) { return a == Lower(b); });
}

}  // namespace

// The dot is part of each extension, so "x.tiff" does not match ".tif" and "wav" alone matches
// nothing.
std::string_view MediaTypeOf(std::string_view name) {
  for (const MediaType& media : kMediaTypes) {
    if (EndsWithFolded(name, media.extension)) return media.type;
  }
  return kUnknownType;
}

}  // namespace vellaro
