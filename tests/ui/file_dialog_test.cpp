/*
 * Drives the file dialog over real files in a temporary directory: what the list shows, how the
 * name line and info pane follow it, and which choices open a directory or end the dialog. load()
 * sets a wildcard, which reads the directory, and opens the modal state, so the files have to
 * exist before it; events then go straight to the dialog. Tests that look at the screen or at
 * message boxes let the application run it instead, with a hook that records the screen and sends
 * Esc once no key is left. The history store outlives a dialog and is emptied for each test.
 */
#include "ui/file_dialog.h"

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <utility>

#include "ui/file_info_pane.h"
#include "ui/file_list.h"
#include "ui/history_store.h"
#include "ui/input_line.h"
#include "util/unprivileged.h"
#include "util/utf8.h"
#include "working_dir_fixture.h"

namespace {

using ui::Event;
namespace kb = ui::kb;

constexpr int kHistoryId = 7;
constexpr int kColumnWidth = 15;  // the list is 31 cells wide, in two columns

class FileDialogTest : public uitest::WorkingDirTest {
  protected:
    // The store is shared by the whole process; names left by an earlier test would show up in the
    // comparisons of its entries.
    FileDialogTest() { ui::clearHistory(); }

    // Loads the dialog with a wildcard, as a caller does before running it.
    void load(const std::string& wildcard) {
        // Setting the record is what reads the directory. Calling load() again rereads it and
        // clears an earlier ending, which lets one test run the dialog several times.
        d.setData(ui::DataRecord{wildcard});
        d.beginModal();
    }
    // Works on a copy and returns what the dialog left of it; a type of Nothing means that the
    // event was used up.
    Event send(Event e) {
        d.handleEvent(e);
        return e;
    }
    std::vector<std::string> listed() const { return items(*d.fileList()); }
    // Focuses the list and moves its highlight to the entry shown as `text`.
    void highlight(const std::string& text) {
        // The focus has to be on the list first: while the name line has it, moving the highlight
        // does not change the name shown there.
        d.fileList()->focus();
        const std::vector<std::string> texts = listed();
        const auto it = std::find(texts.begin(), texts.end(), text);
        // A failure leaves this helper only; the test that called it goes on.
        ASSERT_NE(it, texts.end()) << text;
        d.fileList()->focusItem(static_cast<std::size_t>(it - texts.begin()));
    }
    void doubleClickOn(const std::string& text) {
        highlight(text);
        // The click goes to the entry that highlight() has just made the focused one.
        send(doubleClick(itemPoint(*d.fileList(), d.fileList()->focusedItem(), kColumnWidth)));
    }

    ui::FileDialog d{"*.*", "Open a file", "~N~ame", kHistoryId};
};

TEST_F(FileDialogTest, ListsFilesThenDirectoriesThenParentEachSortedAndNoHiddenNames) {
    for (const char* f : {"b.txt", "a", "C.doc", ".hidden"}) {
        file(f);
    }
    for (const char* s : {"zdir", "docs", ".git"}) {
        dir(s);
    }
    load("*.*");
    // Names compare byte by byte, so the capital C comes before the small a.
    EXPECT_EQ(listed(), (std::vector<std::string>{"C.doc", "a", "b.txt", "docs/", "zdir/", ".."}));
    EXPECT_EQ(d.directory(), cwd);
    EXPECT_EQ(d.nameLine()->text(), "*.*");
    EXPECT_TRUE(d.nameLine()->focused());
    // With nothing chosen yet, the result is the wildcard itself made absolute.
    EXPECT_EQ(d.fileName(), cwd + "/*.*");
}

struct WildcardCase {
    const char* wildcard;
    std::vector<std::string> files;  // the files listed, before "docs/" and ".."
};

inline void PrintTo(const WildcardCase& c, std::ostream* out) {
    *out << testing::PrintToString(c.wildcard) << ", " << testing::PrintToString(c.files);
}

class Wildcards : public FileDialogTest, public testing::WithParamInterface<WildcardCase> {};

// The wildcard filters files alone: docs and the parent entry are expected for every row, even
// where no file matches.
TEST_P(Wildcards, ChooseTheFilesButEveryDirectory) {
    for (const char* f : {"letter", "letter.txt", "notes.TXT", "x.tar.gz"}) {
        file(f);
    }
    dir("docs");
    load(GetParam().wildcard);
    std::vector<std::string> expected = GetParam().files;
    expected.insert(expected.end(), {"docs/", ".."});
    EXPECT_EQ(listed(), expected);
}

// "*.*" also takes "letter", which has no dot, so it means all files. Case counts: "*.txt" leaves
// out "notes.TXT". In "*.?z" the star covers "x.tar" and the question mark the g.
INSTANTIATE_TEST_SUITE_P(
    Table, Wildcards,
    testing::Values(WildcardCase{"*.*", {"letter", "letter.txt", "notes.TXT", "x.tar.gz"}},
                    WildcardCase{"*", {"letter", "letter.txt", "notes.TXT", "x.tar.gz"}},
                    WildcardCase{"*.txt", {"letter.txt"}}, WildcardCase{"*.?z", {"x.tar.gz"}},
                    WildcardCase{"[ln]*", {"letter", "letter.txt", "notes.TXT"}},
                    WildcardCase{"nothing*", {}}));

TEST_F(FileDialogTest, TheRootHasNoParentEntry) {
    load("*.*");
    d.listDirectory("/");
    const std::vector<std::string> texts = listed();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), ".."), 0);
    // Relies on the system having a /tmp directory, which shows that the root really was read.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "tmp/"), texts.end());
}

TEST_F(FileDialogTest, MovingShowsTheEntryInTheNameLineOnlyWhileItHasNoFocus) {
    file("a.txt", 1234);
    file("b.txt");
    dir("docs");
    load("*.*");
    send(Event::key(kb::kTab));  // to the list: its highlighted entry shows
    EXPECT_EQ(d.nameLine()->text(), "a.txt");
    EXPECT_EQ(send(Event::key(kb::kDown)).type, ui::EventType::Nothing);
    EXPECT_EQ(d.nameLine()->text(), "b.txt");
    EXPECT_EQ(d.fileName(), cwd + "/b.txt");
    send(Event::key(kb::kUp));
    EXPECT_EQ(d.nameLine()->text(), "a.txt");
    EXPECT_EQ(d.infoPane()->pathText(), cwd + "/*.*");
    EXPECT_EQ(d.infoPane()->entryText().substr(0, 5), "a.txt");
    EXPECT_NE(d.infoPane()->entryText().find(" 1234 "), std::string::npos);
    send(Event::key(kb::kDown));
    send(Event::key(kb::kDown));
    // A directory is shown with the wildcard behind it, so that the line names what would be
    // listed there.
    EXPECT_EQ(d.nameLine()->text(), "docs/*.*");
    EXPECT_EQ(d.fileName(), cwd + "/docs/*.*");
    EXPECT_NE(d.infoPane()->entryText().find("Directory"), std::string::npos);

    send(Event::key(kb::kShiftTab));  // back to the name line
    // With the focus back in the name line, typed text must survive a move of the highlight, while
    // the info pane goes on following the list.
    d.nameLine()->setText("typed");
    d.fileList()->focusItem(0);
    EXPECT_EQ(d.nameLine()->text(), "typed");
    EXPECT_EQ(d.infoPane()->entryText().substr(0, 5), "a.txt");

    // A click on the highlighted entry focuses the list and shows it again.
    send(Event::mouseEvent(ui::EventType::MouseDown, itemPoint(*d.fileList(), 0, kColumnWidth)));
    EXPECT_EQ(d.nameLine()->text(), "a.txt");
}

// A name typed into the name line replaces the wildcard it opens with, and
// the entry it shows when it takes the focus back from the list.
TEST_F(FileDialogTest, TypingInTheNameLineReplacesWhatTheDialogPutThere) {
    file("a.txt");
    load("*.*");
    for (char c : std::string("b.txt")) {
        send(Event::key(ui::charCode(c)));
    }
    EXPECT_EQ(d.nameLine()->text(), "b.txt");
    EXPECT_EQ(d.fileName(), cwd + "/b.txt");

    send(Event::key(kb::kTab));  // the list shows its entry in the name line
    send(Event::key(kb::kShiftTab));
    EXPECT_EQ(d.nameLine()->text(), "a.txt");
    // One letter is enough to replace all of "a.txt": taking the focus back selected it.
    send(Event::key(ui::charCode('c')));
    EXPECT_EQ(d.nameLine()->text(), "c");
}

// What is typed into the list, one character a key, each 100 ms after the
// one before: '<' is Backspace, '>' the Down arrow; '|' makes the next key
// come a second after the one before, ':' 900 ms after it.
struct TypedCase {
    const char* typed;
    const char* lands;  // the entry highlighted afterwards
};

inline void PrintTo(const TypedCase& c, std::ostream* out) {
    *out << testing::PrintToString(c.typed) << " lands on " << testing::PrintToString(c.lands);
}

class TypeAhead : public FileDialogTest, public testing::WithParamInterface<TypedCase> {
  protected:
    void typeInto(std::string_view typed) {
        // The list reads the time from the test's own variable, so pauses are exact and nothing
        // has to wait.
        d.fileList()->setClock([this] { return now; });
        std::chrono::milliseconds gap(100);
        for (std::size_t i = 0; i < typed.size(); ++i) {
            const char c = typed[i];
            if (c == '|' || c == ':') {
                // Only sets the pause before the next key; no key is sent and the time does not
                // move yet.
                gap = std::chrono::milliseconds(c == '|' ? 1000 : 900);
                continue;
            }
            // Uses the pause once and puts it back to 100 ms. In "m|u" the m comes at 100 ms and
            // the u at 1100, in "m:u" the u comes at 1000.
            now += std::exchange(gap, std::chrono::milliseconds(100));
            if (c == '<' || c == '>') {
                send(Event::key(c == '<' ? kb::kBack : kb::kDown));
            } else if (static_cast<unsigned char>(c) >= 0x80) {
                const util::utf8::Decoded ch = util::utf8::decode(typed, i);
                // A character of several bytes is sent as one event. The loop adds one itself, so
                // "é", two bytes long, moves i by one here.
                i += ch.length - 1;
                EXPECT_EQ(send(Event::text(ch.ch)).type, ui::EventType::Nothing);
            } else {
                // A blank is only taken within a prefix.
                const ui::EventType left = send(Event::key(ui::charCode(c))).type;
                // A blank typed first comes back unused, as no prefix is open. Other characters
                // are used up even when no name matches them.
                EXPECT_EQ(left == ui::EventType::Nothing, c != ' ' || i > 0) << c;
            }
        }
    }
    std::chrono::steady_clock::time_point now{};
};

TEST_P(TypeAhead, FindsTheEntryByThePrefixTyped) {
    for (const char* f : {"Notes", "apple", "bbc.txt", "bee", "mail", "msg.asc", "msg.txt", "music",
                          "my letter.txt", "été.txt"}) {
        file(f);
    }
    dir("docs");
    dir("mdir");
    load("*.*");
    send(Event::key(kb::kTab));
    // The table below depends on this exact order and on "Notes" being highlighted at the start.
    ASSERT_EQ(listed(), (std::vector<std::string>{"Notes", "apple", "bbc.txt", "bee", "mail",
                                                  "msg.asc", "msg.txt", "music", "my letter.txt",
                                                  "été.txt", "docs/", "mdir/", ".."}));
    typeInto(GetParam().typed);
    EXPECT_EQ(d.fileList()->itemText(d.fileList()->focusedItem()), GetParam().lands);
}

// Six entries start with m, so the sixth m lands on "mdir/" and the seventh wraps to "mail". In
// "bb" the second b steps on to "bee" although "bbc.txt" starts with both letters; a c then makes
// it a prefix after all. A letter that matches nothing still joins the prefix: in "msgx<.t" the
// Backspace removes the x, leaving "msg" for ".t" to extend. In "m>u" the arrow moves to "msg.asc"
// and the new prefix "u" matches nothing. After a pause, as in "ms|<", Backspace has nothing to
// take back.
INSTANTIATE_TEST_SUITE_P(
    Table, TypeAhead,
    testing::Values(
        // A prefix built letter by letter, not the first name of its last letter.
        TypedCase{"msg", "msg.asc"}, TypedCase{"msg.t", "msg.txt"}, TypedCase{"mu", "music"},
        TypedCase{"my ", "my letter.txt"}, TypedCase{"AP", "apple"}, TypedCase{"no", "Notes"},
        TypedCase{"é", "été.txt"}, TypedCase{"d", "docs/"}, TypedCase{".", ".."},
        // One letter typed again alone steps through the names starting with it.
        TypedCase{"m", "mail"}, TypedCase{"mm", "msg.asc"}, TypedCase{"mmm", "msg.txt"},
        TypedCase{"mmmmmm", "mdir/"}, TypedCase{"mmmmmmm", "mail"}, TypedCase{"bb", "bee"},
        TypedCase{"bbc", "bbc.txt"},
        // Nothing matches: the highlight stays.
        TypedCase{"zz", "Notes"}, TypedCase{"msx", "msg.asc"}, TypedCase{" ", "Notes"},
        // Backspace takes the last character back, and the highlight with it.
        TypedCase{"ms<", "mail"}, TypedCase{"ms<<", "Notes"}, TypedCase{"msgx<.t", "msg.txt"},
        // A pause of a second, or an arrow, starts a new prefix.
        TypedCase{"m|u", "mail"}, TypedCase{"m:u", "music"}, TypedCase{"m>u", "msg.asc"},
        TypedCase{"m|b", "bbc.txt"}, TypedCase{"ms|<", "msg.asc"}));

// A typed letter is the list's own key: it never reaches a hot letter.
TEST_F(FileDialogTest, TypingInTheListLeavesAltKeysToTheButtons) {
    // The name starts with Cancel's hot letter: if the list let the key through, the dialog would
    // end instead of moving.
    file("cancel.txt");
    load("*.*");
    send(Event::key(kb::kTab));
    send(Event::key(ui::charCode('c')));
    EXPECT_FALSE(d.modalEnded());
    EXPECT_EQ(d.nameLine()->text(), "cancel.txt");
    send(Event::key(kb::kAltC));
    EXPECT_TRUE(d.modalEnded());
    EXPECT_EQ(d.endCommand(), ui::cmCancel);
}

TEST_F(FileDialogTest, ChoosingADirectoryListsItAndTheParentEntryGoesBack) {
    dir("docs");
    file("docs/inner.txt");
    file("top.txt");
    load("*.*");
    doubleClickOn("docs/");
    EXPECT_EQ(d.directory(), cwd + "/docs");
    EXPECT_EQ(listed(), (std::vector<std::string>{"inner.txt", ".."}));
    // The list keeps the focus after the change, so its first entry replaces the wildcard in the
    // name line.
    EXPECT_EQ(d.nameLine()->text(), "inner.txt");
    EXPECT_EQ(d.fileName(), cwd + "/docs/inner.txt");
    EXPECT_FALSE(d.modalEnded());

    // The parent entry is opened like a directory: Enter lists it and leaves the dialog running.
    highlight("..");
    EXPECT_EQ(send(Event::key(kb::kEnter)).type, ui::EventType::Nothing);
    EXPECT_EQ(d.directory(), cwd);
    EXPECT_EQ(listed(), (std::vector<std::string>{"top.txt", "docs/", ".."}));
}

TEST_F(FileDialogTest, EnterOrADoubleClickOnAFileEndsAsOkWould) {
    file("a.txt");
    file("b.txt");
    for (const bool twice : {false, true}) {
        // Loading again also opens a new modal state, without which the ending of the first round
        // would still stand in the second.
        load("*.*");
        highlight("b.txt");
        if (twice) {
            doubleClickOn("b.txt");
        } else {
            send(Event::key(kb::kEnter));
        }
        EXPECT_TRUE(d.modalEnded());
        EXPECT_EQ(d.endCommand(), ui::cmOK);
        EXPECT_EQ(d.fileName(), cwd + "/b.txt");
    }
    // Both rounds chose the same file, and it is entered once, under the name without its
    // directory.
    EXPECT_EQ(ui::historyEntries(kHistoryId), (std::vector<std::string>{"b.txt"}));
}

struct EnteredName {
    const char* typed;
    const char* directory;  // listed afterwards, relative to the test's; nullptr: ends
    std::vector<std::string> listed;
};

// The directory may be a null pointer, which PrintToString prints as such, while writing it to the
// stream directly would not be allowed.
inline void PrintTo(const EnteredName& c, std::ostream* out) {
    *out << testing::PrintToString(c.typed) << ", " << testing::PrintToString(c.directory) << ", "
         << testing::PrintToString(c.listed);
}

class EnteredNames : public FileDialogTest, public testing::WithParamInterface<EnteredName> {};

TEST_P(EnteredNames, ListAWildcardOrADirectoryAndOpenAFile) {
    file("a.txt");
    file("b.c");
    dir("docs");
    file("docs/x.c");
    file("docs/y.txt");
    load("*.*");
    d.nameLine()->setText(GetParam().typed);
    EXPECT_EQ(send(Event::key(kb::kEnter)).type, ui::EventType::Nothing);
    // A file ends the dialog, and nothing about the list is left to compare.
    if (GetParam().directory == nullptr) {
        EXPECT_TRUE(d.modalEnded());
        EXPECT_EQ(d.endCommand(), ui::cmOK);
        return;
    }
    EXPECT_FALSE(d.modalEnded());
    // Made into a string only after the null case has returned; an empty one stands for the test's
    // own directory.
    const std::string where = GetParam().directory;
    EXPECT_EQ(d.directory(), where.empty() ? cwd : cwd + "/" + where);
    EXPECT_EQ(listed(), GetParam().listed);
    EXPECT_EQ(d.nameLine()->text(), d.wildcard());
    EXPECT_TRUE(d.nameLine()->allSelected()) << "typing replaces it";
}

// Blanks around the text are dropped, then the last part is taken as the wildcard and the rest as
// the directory. "docs" alone keeps the wildcard in force, so both its files are listed. "new.txt"
// does not exist, yet it ends the dialog like an existing file, so new names can be given.
INSTANTIATE_TEST_SUITE_P(Table, EnteredNames,
                         testing::Values(EnteredName{"*.txt", "", {"a.txt", "docs/", ".."}},
                                         EnteredName{" docs/*.c ", "docs", {"x.c", ".."}},
                                         EnteredName{"docs", "docs", {"x.c", "y.txt", ".."}},
                                         EnteredName{"a.txt", nullptr, {}},
                                         EnteredName{"new.txt", nullptr, {}}));

TEST_F(FileDialogTest, EnterOnAnEmptyNameLineDoesNothing) {
    load("*.*");
    // Blanks alone count as empty: the line neither ends the dialog nor lists anything.
    d.nameLine()->setText("  ");
    send(Event::key(kb::kEnter));
    EXPECT_FALSE(d.modalEnded());
}

struct NameCase {
    const char* typed;
    const char* expected;  // relative to the test's directory, unless absolute
};

inline void PrintTo(const NameCase& c, std::ostream* out) {
    *out << testing::PrintToString(c.typed) << ", " << testing::PrintToString(c.expected);
}

class TypedNames : public FileDialogTest, public testing::WithParamInterface<NameCase> {};

TEST_P(TypedNames, AreTrimmedMadeAbsoluteAndNormalisedButNotChanged) {
    load("*.*");
    d.nameLine()->setText(GetParam().typed);
    const std::string expected = GetParam().expected;
    const std::string parent = cwd.substr(0, cwd.rfind('/'));
    // Turns the table's short form into a full path. With cwd "/tmp/t1", "../up.txt" becomes
    // "/tmp" plus "/up.txt", "/abs/c" stays as it is, and "x.asc" becomes "/tmp/t1/x.asc". The
    // search from position 0 only asks whether the text starts with two dots.
    const std::string base = expected.rfind("..", 0) == 0 ? parent + expected.substr(2)
                             : expected.front() == '/'    ? expected
                                                          : cwd + "/" + expected;
    EXPECT_EQ(d.fileName(), base);
}

// Dots and double slashes are resolved without those directories having to exist, and ".." at the
// root stays at the root. Capitals and a final dot are part of the name and stay.
INSTANTIATE_TEST_SUITE_P(
    Table, TypedNames,
    testing::Values(NameCase{"  letter.txt  ", "letter.txt"}, NameCase{"Letter", "Letter"},
                    NameCase{"letter.", "letter."}, NameCase{"./sub/../x.asc", "x.asc"},
                    NameCase{"../up.txt", "../up.txt"}, NameCase{"/abs/./b/../c", "/abs/c"},
                    NameCase{"/../..", "/"}, NameCase{"sub//", "sub"}));

TEST_F(FileDialogTest, StrangeAndLongNamesPassWholeAndReachTheScreenHarmless) {
    // The first name has 255 bytes, the usual limit for one name on Linux. The others hold invalid
    // UTF-8, escape and line-break characters, outer blanks and shell characters, all of them
    // legal in a file name.
    const std::vector<std::string> names = {
        std::string(255, 'n'),  "bad\xff\xfe utf8", "esc\x1b[31mred\x07",
        "line\nbreak\ttab\x7f", " spaced ",         "quote'\"$(x)",
    };
    for (const std::string& n : names) {
        file(n);
    }
    load("*.*");
    d.setCentred(true);
    for (const std::string& n : names) {
        highlight(n);
        // A highlighted entry is returned byte for byte: " spaced " keeps its blanks here, though
        // the same text typed into the line would lose them.
        EXPECT_EQ(d.fileName(), cwd + "/" + n);
    }
    highlight(names[0]);
    // The line takes no more than its capacity, and the result checked next must still be the
    // whole name.
    EXPECT_EQ(d.nameLine()->text().size(), ui::FileDialog::kNameCapacity);
    EXPECT_EQ(d.fileName(), cwd + "/" + names[0]);

    // load() opened a modal state by hand; execView is to start from a dialog without one.
    d.leaveModal();
    backend.onExhausted = [&](ui::MemoryBackend& b) {
        for (const std::string& line : ui::renderText(b.screen)) {
            // The unsigned type matters: where char is signed, the bytes of the frame characters
            // would be negative and fail the test for 0x20.
            for (const unsigned char c : line) {
                EXPECT_TRUE(c >= 0x20 && c != 0x7F) << static_cast<int>(c);
            }
        }
        b.pushKey(kb::kEsc);
    };
    EXPECT_EQ(app.execView(&d), ui::cmCancel);
}

// Each column of the list holds 13 cells of a name: a wide character takes
// two, an accent made of a combining mark none, and a name that does not fit
// is cut at a whole character and marked.
TEST_F(FileDialogTest, WideAndCombiningNamesAreDrawnInTheirCellsAndCutWhole) {
    file("文件.txt");
    file("cafe\u0301.txt");
    file("很长的文件名字很长.txt");
    load("*.*");
    d.leaveModal();
    d.setCentred(true);
    std::vector<std::string> rows;
    std::string pane;
    backend.onExhausted = [&](ui::MemoryBackend& b) {
        const ui::Point list = d.fileList()->origin();
        // Fifteen cells make one column: a blank, 13 cells of the name and the dividing line. The
        // long name keeps six wide characters, 12 cells, and the mark fills the thirteenth.
        rows = ui::renderText(b.screen, {list.x, list.y, list.x + 15, list.y + 3});
        const ui::Point info = d.infoPane()->origin();
        // The pane's second row holds the entry: a blank, the eight cells of "文件.txt" and seven
        // blanks make up the 16 cells read.
        pane = ui::renderText(b.screen, {info.x, info.y + 1, info.x + 16, info.y + 2})[0];
        b.pushKey(kb::kEsc);
    };
    // Done before the run, so that the info pane already shows this entry in the first frame.
    highlight("文件.txt");
    app.execView(&d);
    EXPECT_EQ(rows, (std::vector<std::string>{" cafe\u0301.txt     │", " 很长的文件名…│",
                                              " 文件.txt     │"}));
    EXPECT_EQ(pane, " 文件.txt       ");
}

TEST_F(FileDialogTest, ASymbolicLinkLoopIsAFileAndKeepsTheDialogUsable) {
    // "loop" points at itself and can never be resolved, so it counts as a file; "here" leads to
    // the directory it lies in and is listed as a directory.
    ASSERT_EQ(::symlink("loop", (cwd + "/loop").c_str()), 0);
    ASSERT_EQ(::symlink(".", (cwd + "/here").c_str()), 0);
    load("*.*");
    EXPECT_EQ(listed(), (std::vector<std::string>{"loop", "here/", ".."}));
    highlight("loop");
    // The name stands alone, without size or date, since there is no target to take them from.
    EXPECT_EQ(d.infoPane()->entryText(), "loop");
    EXPECT_EQ(d.fileName(), cwd + "/loop");
}

TEST_F(FileDialogTest, ADirectoryRemovedWhileListedLeavesTheWayBack) {
    dir("gone");
    file("here.txt");
    load("*.*");
    doubleClickOn("gone/");
    ASSERT_EQ(::rmdir((cwd + "/gone").c_str()), 0);
    // Reads the directory again after it has gone: the parent entry must remain, as it is the way
    // out of the list.
    d.listDirectory(d.directory());
    EXPECT_EQ(listed(), (std::vector<std::string>{".."}));
    doubleClickOn("..");
    EXPECT_EQ(listed(), (std::vector<std::string>{"here.txt", ".."}));
}

TEST_F(FileDialogTest, AnUnreadableDirectoryListsOnlyTheParent) {
    ASSERT_TRUE(testing_support::giveToUnprivileged(cwd));
    // The block runs in a child process, because privileges once dropped would be missing in later
    // tests, and they have to be dropped since root may read a directory whatever its mode. The
    // child reports through its exit code, and _Exit ends it without running destructors, so the
    // fixture's clean-up is left to the parent.
    EXPECT_EXIT(
        {
            const bool ok =
                testing_support::dropPrivileges() && ::mkdir((cwd + "/locked").c_str(), 0) == 0;
            load("*.*");
            doubleClickOn("locked/");
            const bool shown =
                listed() == std::vector<std::string>{".."} && d.directory() == cwd + "/locked";
            doubleClickOn("..");
            std::_Exit(ok && shown && d.directory() == cwd ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(FileDialogTest, TooManyFilesIsReportedAndWhatFittedIsListed) {
    for (const char* f : {"a", "b", "c", "d"}) {
        file(f);
    }
    dir("sub");
    // Room for two entries of up to three bytes, whichever come first, and "..".
    using ui::DirListing;
    // Has to come before setData, which is where the directory is read.
    d.fileList()->setMemoryBudget(2 * DirListing::entryCost(3) + DirListing::entryCost(2));
    d.setData(ui::DataRecord{std::string("*.*")});
    std::vector<std::string> boxes;
    backend.onExhausted = [&](ui::MemoryBackend& b) {
        std::string text;
        for (const std::string& line : ui::renderText(b.screen, {20, 8, 60, 17})) {
            text += line + "\n";
        }
        boxes.push_back(text);
        b.pushKey(kb::kEsc);
    };
    EXPECT_EQ(app.execView(&d), ui::cmCancel);
    ASSERT_EQ(boxes.size(), 2u);  // the box, then the dialog
    EXPECT_NE(boxes[0].find("Too many files."), std::string::npos) << boxes[0];
    // After the first Esc the box is gone and the dialog is still there with its shortened list.
    EXPECT_EQ(boxes[1].find("Too many files."), std::string::npos) << boxes[1];
    // Two entries that fitted and the parent, for which room was counted in.
    EXPECT_EQ(d.fileList()->count(), 3u);
    EXPECT_EQ(listed().back(), "..");
}

// A new directory shows its first page from a partial sort; the rest of the
// order is made right after that frame, before the next key is handled.
TEST_F(FileDialogTest, TheFirstPageIsShownBeforeTheWholeListIsInOrder) {
    std::vector<std::string> names;
    for (int i = 0; i < 300; ++i) {
        // 7919 and 1000 have no common factor, so the 300 numbers are all different, and out of
        // order: n1000, n1919, n1838 and so on. Adding 1000 gives each four digits, which makes
        // the order by bytes the order by number.
        names.push_back("n" + std::to_string((i * 7919) % 1000 + 1000));
        file(names.back());
    }
    std::sort(names.begin(), names.end());
    d.setData(ui::DataRecord{std::string("*.*")});
    // Nothing may read the whole list before this check, as looking past the sorted part finishes
    // the order.
    ASSERT_FALSE(d.fileList()->inOrder());
    std::vector<bool> inOrder;
    std::vector<std::string> firstRows;
    backend.onExhausted = [&](ui::MemoryBackend& b) {
        inOrder.push_back(d.fileList()->inOrder());
        const ui::Point list = d.fileList()->origin();
        // Skips the blank at the left edge and reads five cells, the length of a name such as
        // "n1000".
        firstRows = ui::renderText(b.screen, {list.x + 1, list.y, list.x + 6, list.y + 2});
        b.pushKey(kb::kEsc);
    };
    EXPECT_EQ(app.execView(&d), ui::cmCancel);
    // The hook ran once, after the first frame and before its Esc was handled, and found the order
    // complete.
    EXPECT_EQ(inOrder, std::vector<bool>{true}) << "finished after the first frame";
    EXPECT_EQ(firstRows, (std::vector<std::string>{names[0], names[1]}));
    EXPECT_EQ(listed(), [&] {
        std::vector<std::string> all = names;
        all.emplace_back("..");
        return all;
    }());
}

TEST_F(FileDialogTest, OnlyAnEndOtherThanCancelEntersTheNameIntoTheHistory) {
    load("*.*");
    for (const char* name : {"one", "two", "one"}) {
        d.nameLine()->setText(name);
        // Ending with Ok is what enters the name; the same dialog can be ended again with another
        // one.
        d.endModal(ui::cmOK);
    }
    d.nameLine()->setText("cancelled");
    d.endModal(ui::cmCancel);
    // The newest name comes first and a repeated one moves up: "one", then "two", "one", then
    // "one", "two". The cancelled name is missing.
    EXPECT_EQ(ui::historyEntries(kHistoryId), (std::vector<std::string>{"one", "two"}));
}

}  // namespace
