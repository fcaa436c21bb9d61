/*
 * Works out a line's new text after keys were chosen, without touching the line itself. The keys
 * come from the marks or the focused row, each is turned into one word, and the joined text is
 * checked against the capacity. A refusal returns the old text with a note, so either all chosen
 * keys go in or none.
 */
#include "keys/key_insertion.h"

#include "run/argument_words.h"
#include "util/utf8.h"

namespace tambrilo {
namespace {

constexpr const char* kUserIdTooLongText =
    "The user id does not fit into the line: use the key id (Enter) instead";
constexpr const char* kKeysTooManyText = "The chosen keys do not all fit into the line";
constexpr const char* kUntypeableText =
    "The user id holds characters that cannot be typed: use the key id (Enter) instead";
constexpr const char* kSharedKeyIdText =
    "Another key of the keyring has the same key id: use the user id (Alt-U) instead";

// Valid UTF-8 without control characters: what a user could type.
bool typeable(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    for (std::size_t at = 0; at < text.size();) {
        const util::utf8::Decoded d = util::utf8::decode(text, at);
        // visibleControl replaces a control character by another one, so a changed character means
        // that it was a control.
        if (!d.valid || util::utf8::visibleControl(d.ch) != d.ch) {
            return false;
        }
        at += d.length;
    }
    return true;
}

}  // namespace

TKeyInsertion insertChosenKeys(const TKeyList& list, std::size_t row, TKeyWord word,
                               std::string_view lineText, bool several, std::size_t capacity) {
    std::vector<std::size_t> keys = several ? list.markedKeys() : std::vector<std::size_t>{};
    const bool marked = !keys.empty();
    // Without marks the focused row decides, and then `row` has to be a valid index into the
    // list's rows.
    if (!marked) {
        keys.push_back(list.rows()[row].key);
    }

    std::string words;
    for (const std::size_t key : keys) {
        std::string one;
        if (word == TKeyWord::KeyId) {
            if (list.sharesKeyId(key)) {
                return {std::string(lineText), kSharedKeyIdText};
            }
            one = keyIdWord(list.keys()[key].keyId);
        } else {
            const auto& ids = list.keys()[key].userIds;
            // A marked key has no row of its own here, so its first user id is taken. A key
            // without user ids gives an empty text, which typeable refuses.
            const std::string& id =
                marked ? (ids.empty() ? std::string() : ids[0]) : list.userIdOf(row);
            if (!typeable(id)) {
                return {std::string(lineText), kUntypeableText};
            }
            one = quoteFileName(id);
        }
        words += (words.empty() ? "" : " ") + one;
    }

    std::string text;
    if (several) {
        text = lineText;
        // "bob" gets a blank before the new words; "bob " already has one.
        if (!text.empty() && text.back() != ' ') {
            text += ' ';
        }
    }
    text += words;
    if (text.size() > capacity) {
        // Only a single user id gets the advice to use the key id instead.
        const bool userId = word == TKeyWord::UserId && keys.size() == 1;
        return {std::string(lineText), userId ? kUserIdTooLongText : kKeysTooManyText};
    }
    return {text, ""};
}

}  // namespace tambrilo
