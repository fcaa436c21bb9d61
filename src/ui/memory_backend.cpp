/*
 * Feeds queued events to the application in order and keeps a copy of the latest screen, which
 * renderText() turns into lines for comparison. The push functions append to one queue and
 * waitEvent() takes from its front. New sizes wait in a second queue that moves in step with the
 * Resize events, so size() changes when the event is delivered, not when it is pushed.
 */
#include "ui/memory_backend.h"

#include <stdexcept>

#include "util/utf8.h"

namespace ui {

namespace {

// Deliveries of cmQuit to an exhausted script before a test is stopped.
constexpr int kMaxExhausted = 1000;

}  // namespace

MemoryBackend::MemoryBackend(Point size, int colours) : size_(size), colours_(colours) {}

void MemoryBackend::present(const ScreenBuffer& shown, Point at, bool visible) {
    screen = shown;
    cursor = at;
    cursorVisible = visible;
    ++presents;
    // The record is complete before the hook runs, so the hook sees this present and can queue
    // events in answer.
    if (onPresent) {
        onPresent(*this);
    }
}

bool MemoryBackend::waitEvent(Event& event, int timeoutMs) {
    if (timeoutMs < 0) {
        ++blockingWaits;
    }
    if (script_.empty()) {
        if (timeoutMs >= 0) {
            return false;
        }
        if (onExhausted) {
            onExhausted(*this);
        }
    }
    // Tested again because the hook may have pushed events.
    if (script_.empty()) {
        // Counts the forced quits since the last scripted event: the 1000th is still delivered,
        // the next call throws. Timed waits leave the count alone.
        if (++exhaustedInARow_ > kMaxExhausted) {
            throw std::runtime_error("memory backend: script exhausted and nothing ends");
        }
        event = Event::commandEvent(cmQuit);
        return true;
    }
    exhaustedInARow_ = 0;
    event = script_.front();
    script_.pop_front();
    if (event.type == EventType::Resize && !pendingSizes_.empty()) {
        size_ = pendingSizes_.front();
        pendingSizes_.pop_front();
    }
    return true;
}

void MemoryBackend::pushKeys(std::initializer_list<KeyCode> keys) {
    for (KeyCode k : keys) {
        pushKey(k);
    }
}

void MemoryBackend::pushText(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const util::utf8::Decoded d = util::utf8::decode(text, at);
        at += d.length;
        if (d.ch < 0x80) {
            pushKey(charCode(static_cast<char>(d.ch)));
        } else {
            push(Event::text(d.ch));
        }
    }
}

void MemoryBackend::pushClick(Point at, bool doubleClick) {
    // Only the press carries the double click flag.
    push(Event::mouseEvent(EventType::MouseDown, at, 1, doubleClick));
    push(Event::mouseEvent(EventType::MouseUp, at, 1));
}

void MemoryBackend::pushWheel(Point at, int delta) {
    Event e = Event::mouseEvent(EventType::MouseWheel, at, 0);
    e.wheel = delta;
    push(e);
}

void MemoryBackend::pushResize(Point newSize) {
    pendingSizes_.push_back(newSize);
    Event e;
    e.type = EventType::Resize;
    push(e);
}

std::vector<std::string> renderText(const ScreenBuffer& screen) {
    return renderText(screen, screen.bounds());
}

std::vector<std::string> renderText(const ScreenBuffer& screen, const Rect& area) {
    const Rect r = area.intersect(screen.bounds());
    std::vector<std::string> lines;
    for (int y = r.top; y < r.bottom; ++y) {
        std::string line;
        for (int x = r.left; x < r.right; ++x) {
            const Cell& cell = screen.at(x, y);
            // An area that starts on the right half of a wide character loses that character, as
            // its left cell lies outside.
            if (cell.rightHalf()) {
                continue;  // the wide character on its left holds both cells
            }
            line += util::utf8::encode(cell.ch);
            for (const char32_t mark : cell.marks) {
                if (mark != 0) {
                    line += util::utf8::encode(mark);
                }
            }
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace ui
