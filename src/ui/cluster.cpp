/*
 * Draws a column of marked items and handles its keys and clicks; radio buttons and check boxes
 * differ only in the hooks they override. The cursor row sel_ and the marks in value_ are separate
 * state: handleEvent() moves sel_, then calls press() or movedTo(), which decide what becomes of
 * value_.
 */
#include "ui/cluster.h"

#include "ui/hot_text.h"

namespace ui {

Cluster::Cluster(const Rect& bounds, std::vector<std::string> items)
    : View(bounds), items_(std::move(items)) {
    setSelectable(true);
    setPostProcess(true);
}

const char* RadioButtons::marker(bool on) const {
    return on ? "(•)" : "( )";
}
const char* CheckBoxes::marker(bool on) const {
    return on ? "[X]" : "[ ]";
}

void Cluster::draw(Canvas& canvas) const {
    const bool active = focused();
    const Attr normal = canvas.attr(Role::ClusterNormal);
    const Attr hot = canvas.attr(Role::ClusterHot);
    canvas.fill(extent(), U' ', normal);
    for (std::size_t i = 0; i < items_.size() && static_cast<int>(i) < height(); ++i) {
        const int y = static_cast<int>(i);
        const Attr a = active && i == sel_ ? canvas.attr(Role::ClusterFocused) : normal;
        canvas.fill({0, y, width(), y + 1}, U' ', a);
        canvas.text(1, y, marker(marked(i)), a);
        canvas.hotText(5, y, items_[i], a, hot);
    }
}

std::optional<Point> Cluster::cursor() const {
    // Column 2 is the middle of the three-cell marker drawn from column 1.
    return Point{2, static_cast<int>(sel_)};
}

int Cluster::hotItem(const Event& event, bool plain) const {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (plain ? isPlainHotKey(items_[i], event) : isAltHotKey(items_[i], event)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void Cluster::choose(std::size_t item) {
    // Takes the focus before marking, so a click or hot letter also brings the cursor to the item.
    focus();
    sel_ = item;
    press(item);
}

void Cluster::handleEvent(Event& event) {
    if (event.type == EventType::MouseDown) {
        const int y = toLocal(event.mouse).y;
        if (y >= 0 && static_cast<std::size_t>(y) < items_.size()) {
            choose(static_cast<std::size_t>(y));
        }
        event.clear();
        return;
    }
    if (event.type != EventType::KeyDown) {
        return;
    }
    if (focused()) {
        if (event.keyCode == kb::kUp || event.keyCode == kb::kDown) {
            const bool up = event.keyCode == kb::kUp;
            // Written as sel_ + 1 because size() - 1 would wrap round on an empty list. At either
            // end the key is still used up, but nothing moves.
            if (up ? sel_ > 0 : sel_ + 1 < items_.size()) {
                sel_ = up ? sel_ - 1 : sel_ + 1;
                movedTo(sel_);
            }
            event.clear();
            return;
        }
        if (event.keyCode == kb::kSpace) {
            if (sel_ < items_.size()) {
                press(sel_);
            }
            event.clear();
            return;
        }
    }
    // Alt is tried on all items before plain letters are tried on any.
    int item = hotItem(event, false);
    if (item < 0) {
        item = hotItem(event, true);
    }
    if (item >= 0) {
        choose(static_cast<std::size_t>(item));
        event.clear();
    }
}

void Cluster::getData(DataRecord& record) const {
    record.emplace_back(value_);
}

void Cluster::setData(const DataRecord& record, std::size_t& next) {
    value_ = takeNumber(record, next);
    // Only a radio value is an item index. For check boxes, 5 means that items 0 and 2 are marked,
    // so the cursor stays put; it also stays when a radio value is past the last item.
    if (dynamic_cast<const RadioButtons*>(this) != nullptr && value_ < items_.size()) {
        sel_ = value_;
    }
}

}  // namespace ui
