/*
 * Draws the row of titles and, while the menu is open, runs its own event loop until a command is
 * chosen or the menu closes. execute() reads the events and hands key and mouse presses to key()
 * and mouse(), which return a Step and fill in the chosen command. The bar owns at most one
 * MenuBox, which openBox() lends to the application as a view and closeBox() takes back. Drawing,
 * clicks and box placement share the columns from titleX() and titleWidth(). The bar must belong
 * to an application before execute() runs, since key() and mouse() dereference application().
 */
#include "ui/menu_bar.h"

#include <algorithm>

#include "ui/application.h"
#include "ui/hot_text.h"
#include "util/utf8.h"

namespace ui {

// ---- the bar ----

MenuBar::MenuBar(const Rect& bounds, std::vector<Menu> menus)
    : View(bounds), menus_(std::move(menus)) {}

// Defined here because deleting box_ needs the complete MenuBox, which the header declares only
// after this class.
MenuBar::~MenuBar() = default;

int MenuBar::titleX(int menu) const {
    int x = 1;
    // Sums the widths of the titles before this one: with two titles of width 6 in front, the
    // third starts at 1 + 6 + 6 = 13.
    for (int i = 0; i < menu; ++i) {
        x += titleWidth(i);
    }
    return x;
}

int MenuBar::titleWidth(int menu) const {
    // The 2 is one blank on each side of the text, which draw() therefore puts at x + 1.
    return hotTextWidth(menus_[static_cast<std::size_t>(menu)].title) + 2;
}

int MenuBar::titleAt(Point screen) const {
    const Point p = toLocal(screen);
    if (p.y != 0) {
        return -1;
    }
    for (int i = 0; i < static_cast<int>(menus_.size()); ++i) {
        if (p.x >= titleX(i) && p.x < titleX(i) + titleWidth(i)) {
            return i;
        }
    }
    return -1;
}

Command MenuBar::hotKeyCommand(KeyCode key) const {
    // Items without a hot key store 0, so a key of 0 would match the first of them.
    if (key == 0) {
        return cmNone;
    }
    for (const Menu& m : menus_) {
        for (const MenuItem& item : m.items) {
            if (!item.separator && item.hotKey == key) {
                return item.command;
            }
        }
    }
    return cmNone;
}

int MenuBar::menuForAltKey(const Event& event) const {
    for (std::size_t i = 0; i < menus_.size(); ++i) {
        if (isAltHotKey(menus_[i].title, event)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void MenuBar::draw(Canvas& canvas) const {
    canvas.fill(extent(), U' ', canvas.attr(Role::MenuNormal));
    for (int i = 0; i < static_cast<int>(menus_.size()); ++i) {
        // current_ keeps its value after the menu closes, so active_ decides whether a title is
        // lit.
        const bool lit = active_ && i == current_;
        const Attr a = canvas.attr(lit ? Role::MenuSelected : Role::MenuNormal);
        const Attr hot = canvas.attr(lit ? Role::MenuSelectedHot : Role::MenuHot);
        const int x = titleX(i);
        canvas.fill({x, 0, x + titleWidth(i), 1}, U' ', a);
        canvas.hotText(x + 1, 0, menus_[static_cast<std::size_t>(i)].title, a, hot);
    }
}

void MenuBar::openBox(int menu, Application& app) {
    closeBox(app);
    // Set before the test for items, so a menu without items still lights its title, with no box
    // below it.
    current_ = menu;
    const Menu& m = menus_[static_cast<std::size_t>(menu)];
    if (m.items.empty()) {
        return;
    }
    // The box starts one column left of the title, which lines up the texts: for a title at 7 the
    // box is at 6, and both texts start at column 8.
    Rect r = MenuBox::boundsFor(m, titleX(menu) - 1 + bounds().left, bounds().top + 1);
    if (r.right > app.width()) {
        // Shifts the box left by what sticks out, but not past column 0. On 80 columns a box from
        // 70 to 90 moves by -10; one from 5 to 105 moves by only -5.
        r = r.moved(std::max(app.width() - r.right, -r.left), 0);
    }
    // The box refers to the menu instead of copying it, so menus_ must stay unchanged while it is
    // open.
    box_ = std::make_unique<MenuBox>(r, m);
    // A delta of 0 keeps item 0 unless it is a separator, then takes the next item that is not.
    box_->moveSelection(0);
    app.insertView(box_.get());
}

void MenuBar::closeBox(Application& app) {
    if (box_ == nullptr) {
        return;
    }
    // The application holds a plain pointer to the box, so it must let go before the box is
    // destroyed.
    app.remove(box_.get());
    box_.reset();
}

void MenuBar::moveTitle(int delta, Application& app) {
    const int n = static_cast<int>(menus_.size());
    // Adding n keeps the remainder from being negative: from title 0 of 3, a step of -1 gives (-1
    // + 3) % 3 = 2. execute() returns early without menus, so n is not 0 here.
    const int next = ((current_ + delta) % n + n) % n;
    if (box_ != nullptr) {
        openBox(next, app);
    } else {
        current_ = next;
    }
}

Command MenuBar::execute(Application& app, int menu, bool open) {
    if (menus_.empty()) {
        return cmNone;
    }
    active_ = true;
    current_ = std::clamp(menu, 0, static_cast<int>(menus_.size()) - 1);
    if (open) {
        openBox(current_, app);
    }
    Command chosen = cmNone;
    Step step = Step::Stay;
    while (step == Step::Stay) {
        Event e;
        app.getEvent(e);
        if (e.type == EventType::Resize) {
            app.handleResize();
            if (box_ != nullptr) {
                // Built anew to fit the new width, which also puts the selection back on the first
                // item.
                openBox(current_, app);
            }
        } else if (e.type == EventType::KeyDown) {
            step = key(e, chosen);
        } else if (e.type == EventType::MouseDown) {
            step = mouse(e, chosen);
        } else if (e.type == EventType::Command) {
            app.putEvent(e);  // handled once the menu is closed
            step = Step::Close;
        }
    }
    closeBox(app);
    active_ = false;
    return chosen;
}

MenuBar::Step MenuBar::key(const Event& event, Command& chosen) {
    Application& app = *application();
    switch (event.keyCode) {
        case kb::kEsc:
        case kb::kF10:
            return Step::Close;
        case kb::kLeft:
        case kb::kRight:
            moveTitle(event.keyCode == kb::kLeft ? -1 : 1, app);
            return Step::Stay;
        case kb::kDown:
        case kb::kUp:
            if (box_ == nullptr) {
                openBox(current_, app);
            } else {
                box_->moveSelection(event.keyCode == kb::kUp ? -1 : 1);
            }
            return Step::Stay;
        case kb::kEnter:
            if (box_ == nullptr) {
                openBox(current_, app);
                return Step::Stay;
            }
            // A box exists only for a menu with items, so the selected index is valid.
            chosen = box_->menu().items[static_cast<std::size_t>(box_->selected())].command;
            return Step::Chosen;
        default:
            break;
    }
    // Alt keys switch menus whether or not a box is open. Plain letters after this mean items when
    // it is open and titles when it is not.
    if (const int m = menuForAltKey(event); m >= 0) {
        openBox(m, app);
        return Step::Stay;
    }
    if (box_ != nullptr) {
        if (const int item = box_->itemForLetter(event); item >= 0) {
            chosen = box_->menu().items[static_cast<std::size_t>(item)].command;
            return Step::Chosen;
        }
    } else {
        for (int i = 0; i < static_cast<int>(menus_.size()); ++i) {
            if (isPlainHotKey(menus_[static_cast<std::size_t>(i)].title, event)) {
                openBox(i, app);
                return Step::Stay;
            }
        }
    }
    if (const Command c = hotKeyCommand(event.keyCode); c != cmNone) {
        chosen = c;
        return Step::Chosen;
    }
    return Step::Stay;
}

MenuBar::Step MenuBar::mouse(const Event& event, Command& chosen) {
    Application& app = *application();
    if (box_ != nullptr && box_->containsScreen(event.mouse)) {
        const int item = box_->itemAt(event.mouse);
        // A press on the border or a separator leaves the box open.
        if (item < 0) {
            return Step::Stay;
        }
        chosen = box_->menu().items[static_cast<std::size_t>(item)].command;
        return Step::Chosen;
    }
    const int title = titleAt(event.mouse);
    if (title < 0) {
        return Step::Close;
    }
    if (title == current_ && box_ != nullptr) {
        return Step::Close;
    }
    openBox(title, app);
    return Step::Stay;
}

// ---- the pull-down box ----

MenuBox::MenuBox(const Rect& bounds, const Menu& menu) : View(bounds), menu_(menu) {
    setShadow(true);
}

Rect MenuBox::boundsFor(const Menu& menu, int x, int y) {
    int content = 0;
    for (const MenuItem& item : menu.items) {
        if (item.separator) {
            continue;
        }
        int w = hotTextWidth(item.text);
        if (!item.keyText.empty()) {
            // Two blanks at least separate the text from the key text.
            w += 2 + static_cast<int>(util::utf8::length(item.keyText));
        }
        content = std::max(content, w);
    }
    // The 4 is a border and a blank on each side, the 2 the top and bottom borders. Three items
    // whose widest content is 8 give a box of 12 by 5.
    return {x, y, x + content + 4, y + static_cast<int>(menu.items.size()) + 2};
}

void MenuBox::moveSelection(int delta) {
    const int n = static_cast<int>(menu_.items.size());
    if (n == 0) {
        return;
    }
    int at = sel_;
    // Only the sign of delta counts. With a separator at 1, moving down from 0 tries 1, then stops
    // at 2. At most n tries are made, so a menu of separators alone ends the loop with sel_
    // unchanged.
    for (int step = 0; step < n; ++step) {
        if (delta != 0 || step > 0) {
            at = ((at + (delta < 0 ? -1 : 1)) % n + n) % n;
        }
        if (!menu_.items[static_cast<std::size_t>(at)].separator) {
            sel_ = at;
            return;
        }
    }
}

int MenuBox::itemAt(Point screen) const {
    const Point p = toLocal(screen);
    // Row 0 is the top border, so item 0 is on row 1.
    const int item = p.y - 1;
    if (p.x < 1 || p.x >= width() - 1 || item < 0 || item >= static_cast<int>(menu_.items.size())) {
        return -1;
    }
    return menu_.items[static_cast<std::size_t>(item)].separator ? -1 : item;
}

int MenuBox::itemForLetter(const Event& event) const {
    for (std::size_t i = 0; i < menu_.items.size(); ++i) {
        const MenuItem& item = menu_.items[i];
        if (!item.separator && isPlainHotKey(item.text, event)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void MenuBox::draw(Canvas& canvas) const {
    const Attr normal = canvas.attr(Role::MenuNormal);
    const int w = width();
    const int h = height();
    canvas.fill(extent(), U' ', normal);
    canvas.fill({1, 0, w - 1, 1}, U'─', normal);
    canvas.fill({1, h - 1, w - 1, h}, U'─', normal);
    canvas.fill({0, 1, 1, h - 1}, U'│', normal);
    canvas.fill({w - 1, 1, w, h - 1}, U'│', normal);
    canvas.put(0, 0, U'┌', normal);
    canvas.put(w - 1, 0, U'┐', normal);
    canvas.put(0, h - 1, U'└', normal);
    canvas.put(w - 1, h - 1, U'┘', normal);
    for (std::size_t i = 0; i < menu_.items.size(); ++i) {
        const MenuItem& item = menu_.items[i];
        const int y = static_cast<int>(i) + 1;
        if (item.separator) {
            canvas.fill({1, y, w - 1, y + 1}, U'─', normal);
            // The tees replace border cells drawn above, so the frame has to come first.
            canvas.put(0, y, U'├', normal);
            canvas.put(w - 1, y, U'┤', normal);
            continue;
        }
        const bool lit = static_cast<int>(i) == sel_;
        const Attr a = canvas.attr(lit ? Role::MenuSelected : Role::MenuNormal);
        const Attr hot = canvas.attr(lit ? Role::MenuSelectedHot : Role::MenuHot);
        canvas.fill({1, y, w - 1, y + 1}, U' ', a);
        canvas.hotText(2, y, item.text, a, hot);
        if (!item.keyText.empty()) {
            // Ends the key text one blank before the right border.
            canvas.text(w - 2 - static_cast<int>(util::utf8::length(item.keyText)), y, item.keyText,
                        a);
        }
    }
}

}  // namespace ui
