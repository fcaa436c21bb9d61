#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/view.h"

namespace ui {

// A column of items, one per row, each with a hot letter. Up and Down move
// among the items, Space marks the one under the cursor, a click marks the
// item clicked, Alt+hot letter (or the plain letter when the focused
// control does not take it) focuses the cluster and marks that item.
class Cluster : public View {
  public:
    Cluster(const Rect& bounds, std::vector<std::string> items);

    const std::vector<std::string>& items() const { return items_; }
    std::uint16_t value() const { return value_; }
    void setValue(std::uint16_t value) { value_ = value; }
    std::size_t selected() const { return sel_; }

    void draw(Canvas& canvas) const override;
    void handleEvent(Event& event) override;
    std::optional<Point> cursor() const override;
    void getData(DataRecord& record) const override;
    void setData(const DataRecord& record, std::size_t& next) override;

  protected:
    virtual bool marked(std::size_t item) const = 0;
    virtual void press(std::size_t item) = 0;
    // Called when the cursor moves to an item (radio buttons mark it).
    virtual void movedTo(std::size_t) {}
    // Marker drawn before each item: three cells, "( )" or "[X]".
    virtual const char* marker(bool on) const = 0;

  private:
    int hotItem(const Event& event, bool plain) const;
    void choose(std::size_t item);

    std::vector<std::string> items_;
    std::uint16_t value_ = 0;
    std::size_t sel_ = 0;
};

// Exactly one item marked; record field: its index (std::uint16_t).
class RadioButtons : public Cluster {
  public:
    using Cluster::Cluster;

  protected:
    bool marked(std::size_t item) const override { return item == value(); }
    void press(std::size_t item) override { setValue(static_cast<std::uint16_t>(item)); }
    void movedTo(std::size_t item) override { press(item); }
    const char* marker(bool on) const override;
};

// Any set of boxes marked; record field: bit i for item i (std::uint16_t).
class CheckBoxes : public Cluster {
  public:
    using Cluster::Cluster;

  protected:
    bool marked(std::size_t item) const override { return (value() >> item) & 1u; }
    void press(std::size_t item) override {
        setValue(static_cast<std::uint16_t>(value() ^ (1u << item)));
    }
    const char* marker(bool on) const override;
};

}  // namespace ui
