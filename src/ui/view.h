#pragma once

#include <cstddef>
#include <optional>

#include "ui/canvas.h"
#include "ui/commands.h"
#include "ui/data_record.h"
#include "ui/event.h"
#include "ui/geometry.h"

namespace ui {

class Application;
class Group;

// One rectangle of the screen that draws itself and handles its events.
// Bounds are relative to the owner's top-left corner; mouse positions in
// events are screen positions (toLocal() converts them).
class View {
  public:
    explicit View(const Rect& bounds);
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    const Rect& bounds() const { return bounds_; }
    virtual void setBounds(const Rect& bounds) { bounds_ = bounds; }
    int width() const { return bounds_.width(); }
    int height() const { return bounds_.height(); }
    Rect extent() const { return {0, 0, bounds_.width(), bounds_.height()}; }

    Group* owner() const { return owner_; }
    // Screen position of the view's top-left corner.
    Point origin() const;
    Point toLocal(Point screen) const;
    bool containsScreen(Point screen) const;
    // The application at the root of the owner chain, if there is one.
    Application* application() const;

    // Selectable views take the focus (Tab, mouse); labels and texts do not.
    bool selectable() const { return selectable_; }
    void setSelectable(bool on) { selectable_ = on; }
    bool visible() const { return visible_; }
    void setVisible(bool on) { visible_ = on; }
    // Sees keys that the focused view of its group passed on (hot letters).
    bool postProcess() const { return postProcess_; }
    void setPostProcess(bool on) { postProcess_ = on; }
    // Casts a drop shadow onto what lies below and right of it.
    bool shadow() const { return shadow_; }
    void setShadow(bool on) { shadow_ = on; }

    // True when the view is on the focus chain from the root to the leaf.
    bool focused() const;
    // Makes this view the current one of its owner, and the owner of its
    // owner, and so on; returns false when the view cannot take the focus.
    bool focus();

    virtual void draw(Canvas& canvas) const = 0;
    // Handles the event; a handled event is cleared (or turned into a command).
    virtual void handleEvent(Event& event);
    // Where the text cursor stands while the view has the focus (local).
    virtual std::optional<Point> cursor() const { return std::nullopt; }
    // Appends this view's fields to the record / takes them from `next` on.
    virtual void getData(DataRecord&) const {}
    virtual void setData(const DataRecord&, std::size_t&) {}
    // Called when the view gains or loses the focus.
    virtual void focusChanged(bool) {}
    // Called on every view of a modal group when it is about to end.
    virtual void modalEnding(Command) {}

  private:
    friend class Group;
    Rect bounds_;
    Group* owner_ = nullptr;
    bool selectable_ = false;
    bool visible_ = true;
    bool postProcess_ = false;
    bool shadow_ = false;
};

}  // namespace ui
