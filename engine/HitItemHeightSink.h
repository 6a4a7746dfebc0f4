// CHitItemHeightSink: what the item preparation tells the list that shows a run's hits,
// whether a real binary block is searched (the hit lines then need more room). The
// engine owns the interface so that it needs no window: the results list implements it.
#pragma once

class CHitItemHeightSink {
public:
    // spacing: 1 for a real binary search block, 0 for a text search.
    virtual void SetHitItemHeight(int spacing) = 0;

protected:
    ~CHitItemHeightSink() = default;
};
