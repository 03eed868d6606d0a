// The records of a placeable metafile, checked and rewritten for the
// system's metafile player.
//
// The system's player trusts what a record says: a polygon's point count,
// a text's length, an object's index and a bitmap's size are read as they
// stand, past the record if they say so. Before a page is played, every
// record is checked here against its own size and against the limits of
// render.h, the way the renderer's own player checks them; the page ends
// at the first record that fails, and the player is given only the sound
// records before it.

#ifndef VELLARO_RENDER_GDI_PLAYABLE_METAFILE_H_
#define VELLARO_RENDER_GDI_PLAYABLE_METAFILE_H_

#include <cstdint>
#include <span>
#include <vector>

#include "render/render.h"
#include "render/wmf_reader.h"

namespace vellaro::render {

// MakePlayable: writes to `out` a memory metafile (the 18-byte metafile
// header, no placeable header) holding the sound records of `wmf` up to
// the first faulty one, then an end record. `header` is what ParseHeaders
// read from `wmf`. The rewritten header says: in memory, version 3, its
// true size and largest record, and an object table large enough for the
// objects the page creates (at most kMaxObjects). Escapes and records the
// renderer does not know are left out: they draw nothing. Font records
// are padded to the full face-name field, so that the face name read
// never runs past the record.
// Returns ok, or kMalformed naming the record where the page ends.
[[nodiscard]] RenderStatus MakePlayable(std::span<const std::uint8_t> wmf,
                                        const MetafileHeader& header,
                                        std::vector<std::uint8_t>* out);

}  // namespace vellaro::render

#endif  // VELLARO_RENDER_GDI_PLAYABLE_METAFILE_H_
