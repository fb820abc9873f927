#pragma once

namespace velmora {

// What the job renames need of the work lists; the main window's Completed
// list implements it.
class WorkListServices {
  public:
    virtual ~WorkListServices() = default;
    // Drops the Completed list's selected row and updates its heading.
    virtual void DecrementCompletedListData() = 0;
};

// For callers without a window (start-up migration, tests of other parts).
class NullWorkListServices : public WorkListServices {
  public:
    void DecrementCompletedListData() override {}
};

} // namespace velmora
