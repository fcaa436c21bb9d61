/*
 * Draws a status line with one item and a note into a one-row buffer and compares the whole row.
 * The table varies the width and the note to show when the note is shown whole, cut at its front
 * or left out.
 */
#include "ui/status_line.h"

#include <gtest/gtest.h>

#include "ui/canvas.h"
#include "ui/memory_backend.h"

namespace {

struct NoteCase {
    const char* name;
    int width;
    const char* note;
    const char* row;  // the whole line as drawn
};

inline void PrintTo(const NoteCase& c, std::ostream* out) {
    *out << c.name;
}

class StatusNote : public testing::TestWithParam<NoteCase> {};

// The items take 12 cells (" Alt-X Exit "); the note keeps a blank after
// them and one at the right edge.
TEST_P(StatusNote, StandsAtTheRightEndWholeCutOrNotAtAll) {
    const NoteCase& c = GetParam();
    ui::StatusLine status({0, 0, c.width, 1}, {{"~Alt-X~ Exit", ui::kb::kAltX, ui::cmQuit}});
    status.setNote(c.note);
    ui::ScreenBuffer screen(c.width, 1);
    ui::Canvas canvas(screen, ui::ColourScheme::get(ui::SchemeKind::Colour), {0, 0},
                      screen.bounds());
    status.draw(canvas);
    EXPECT_EQ(ui::renderText(screen)[0], c.row);
}

// The note has the width less 14 cells: 12 for the item and two blanks. At 28 that is 14, just
// enough for the path; at 24 it is 10, the mark and the last 9 characters. With 6 cells the path
// is left out, though a note that needs no cutting still shows in 3. Wide characters count two
// cells: …件/钥匙 fills 8.
INSTANTIATE_TEST_SUITE_P(
    Table, StatusNote,
    testing::Values(NoteCase{"Whole", 30, "/home/ann/.pgp", " Alt-X Exit    /home/ann/.pgp "},
                    NoteCase{"JustFits", 28, "/home/ann/.pgp", " Alt-X Exit  /home/ann/.pgp "},
                    NoteCase{"EndKeptAndMarked", 24, "/home/ann/.pgp", " Alt-X Exit  …/ann/.pgp "},
                    NoteCase{"WideCharactersCutWhole", 22, "/家/文件/钥匙",
                             " Alt-X Exit  …件/钥匙 "},
                    NoteCase{"LeftOutWhenTooNarrow", 20, "/home/ann/.pgp", " Alt-X Exit         "},
                    NoteCase{"ShortNoteInLittleRoom", 17, "/k", " Alt-X Exit   /k "},
                    NoteCase{"ControlsShownHarmless", 24, "/a\x1b[2J", " Alt-X Exit      /a␛[2J "}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
