#pragma once
// Undo and redo memory: whole snapshots, each with the name of the change it undoes.

#include <cstddef>
#include <deque>
#include <optional>
#include <string>

namespace pal {

template <class Snapshot>
class BasicUndoHistory {
public:
    struct Entry {
        Snapshot snapshot;
        std::string label;
    };

    static constexpr std::ptrdiff_t editorCapacity = 200;

    explicit BasicUndoHistory(std::ptrdiff_t capacity = editorCapacity) : m_capacity(capacity < 0 ? 0 : capacity) {}

    // Adds a step; the oldest steps beyond the capacity are dropped, and the redo list empties.
    void record(Snapshot snapshot, std::string label)
    {
        m_undo.push_back(Entry{std::move(snapshot), std::move(label)});
        while (std::ptrdiff_t(m_undo.size()) > m_capacity)
            m_undo.pop_front();
        m_redo.clear();
    }

    // The project to show after undoing, or nothing to undo. `current` becomes the redo step.
    std::optional<Snapshot> undo(Snapshot current) { return move(m_undo, m_redo, std::move(current)); }
    std::optional<Snapshot> redo(Snapshot current) { return move(m_redo, m_undo, std::move(current)); }

    std::optional<std::string> undoLabel() const { return m_undo.empty() ? std::nullopt : std::optional(m_undo.back().label); }
    std::optional<std::string> redoLabel() const { return m_redo.empty() ? std::nullopt : std::optional(m_redo.back().label); }
    bool canUndo() const { return !m_undo.empty(); }
    bool canRedo() const { return !m_redo.empty(); }

    const std::deque<Entry>& undoEntries() const { return m_undo; }
    const std::deque<Entry>& redoEntries() const { return m_redo; }
    std::ptrdiff_t capacity() const { return m_capacity; }

private:
    static std::optional<Snapshot> move(std::deque<Entry>& from, std::deque<Entry>& to, Snapshot current)
    {
        if (from.empty())
            return std::nullopt;
        Entry step = std::move(from.back());
        from.pop_back();
        to.push_back(Entry{std::move(current), step.label});
        return std::move(step.snapshot);
    }

    std::deque<Entry> m_undo;
    std::deque<Entry> m_redo;
    std::ptrdiff_t m_capacity;
};

} // namespace pal
