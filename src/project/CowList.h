#pragma once
// The lists of the project's records, shared between copies until one copy changes them.
//
// Reading is what a const std::vector gives (the list converts to one), and never copies. Writing
// (edit(), the mutating members) first copies the elements when another copy shares them, so each
// copy behaves as a value of its own. A reference or iterator taken for writing is valid only until
// the list is next copied.
//
// Undo snapshots hold their lists packed: the elements in blocks, each block shared with the
// neighbouring snapshot when it holds the same elements, so a step that changed one element of a
// long list keeps one block of its own. A packed list reads like any other; the first read of its
// elements as one vector builds that vector once.

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace pal {

template <class T>
class CowList {
public:
    using value_type = T;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using const_reference = const T&;
    using const_iterator = typename std::vector<T>::const_iterator;
    using iterator = const_iterator; // mutation goes through edit() or the members below

    // Elements per block of a packed list: small enough that a changed element costs little,
    // large enough that the list of blocks stays short.
    static constexpr std::size_t packedBlockSize = 32;

    CowList() = default;
    CowList(std::vector<T> items) { assign(std::move(items)); }
    CowList(std::initializer_list<T> items) : CowList(std::vector<T>(items)) {}
    CowList& operator=(std::vector<T> items)
    {
        assign(std::move(items));
        return *this;
    }
    CowList& operator=(std::initializer_list<T> items) { return *this = std::vector<T>(items); }

    const std::vector<T>& items() const
    {
        if (m_packed)
            return m_packed->whole();
        return m_items ? *m_items : emptyItems();
    }
    operator const std::vector<T>&() const { return items(); }

    size_type size() const { return m_packed ? m_packed->size : m_items ? m_items->size() : 0; }
    bool empty() const { return size() == 0; }
    const_iterator begin() const { return items().begin(); }
    const_iterator end() const { return items().end(); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    const T* data() const { return items().data(); }
    const T& operator[](size_type i) const { return items()[i]; }
    const T& at(size_type i) const { return items().at(i); }
    const T& front() const { return items().front(); }
    const T& back() const { return items().back(); }

    // The elements, now owned by this list alone.
    std::vector<T>& edit()
    {
        if (m_packed) {
            m_items = std::make_shared<std::vector<T>>(m_packed->whole());
            m_packed.reset();
        } else if (!m_items) {
            m_items = std::make_shared<std::vector<T>>();
        } else if (m_items.use_count() > 1) {
            m_items = std::make_shared<std::vector<T>>(*m_items);
        }
        return *m_items;
    }
    T& operator[](size_type i) { return edit()[i]; }
    T& front() { return edit().front(); }
    T& back() { return edit().back(); }
    void push_back(T value) { edit().push_back(std::move(value)); }
    template <class... Args>
    T& emplace_back(Args&&... args)
    {
        return edit().emplace_back(std::forward<Args>(args)...);
    }
    void insert(const_iterator position, T value)
    {
        const auto offset = position - begin();
        auto& items = edit();
        items.insert(items.begin() + offset, std::move(value));
    }
    void pop_back() { edit().pop_back(); }
    void erase(const_iterator position) { erase(position, position + 1); }
    void erase(const_iterator first, const_iterator last)
    {
        const auto from = first - begin();
        const auto to = last - begin();
        auto& items = edit();
        items.erase(items.begin() + from, items.begin() + to);
    }
    void clear()
    {
        m_items.reset();
        m_packed.reset();
    }
    void reserve(size_type count) { edit().reserve(count); }
    void resize(size_type count) { edit().resize(count); }

    // Whether the two hold their elements in the very same storage (so neither copied).
    bool sharesStorageWith(const CowList& other) const
    {
        return (m_items && m_items == other.m_items) || (m_packed && m_packed == other.m_packed);
    }
    // How many elements this list keeps in storage of its own, apart from `other`'s.
    size_type elementsStoredApartFrom(const CowList& other) const
    {
        if (sharesStorageWith(other) || empty())
            return 0;
        if (!m_packed || !other.m_packed)
            return size();
        size_type apart = 0;
        for (const auto& block : m_packed->blocks)
            if (std::ranges::find(other.m_packed->blocks, block) == other.m_packed->blocks.end())
                apart += block->size();
        return apart;
    }

    // This list packed into blocks, sharing every block of `neighbour` (packed, or not) whose
    // elements it holds unchanged in the same place from the start or from the end.
    CowList packed(const CowList* neighbour) const
    {
        if (m_packed || empty())
            return *this;
        const Packed* reference = neighbour ? neighbour->m_packed.get() : nullptr;
        if (reference && reference->origin.lock() == m_items)
            return *neighbour; // packed from these very elements
        auto packed = std::make_shared<Packed>();
        packed->size = m_items->size();
        packed->origin = m_items;
        packed->blocks = reference ? blocksSharing(*m_items, *reference) : blocksOf(*m_items, 0, m_items->size());
        CowList out;
        out.m_packed = std::move(packed);
        return out;
    }
    // The same elements in one vector again, ready to be edited.
    CowList unpacked() const
    {
        if (!m_packed)
            return *this;
        CowList out;
        out.m_items = std::make_shared<std::vector<T>>(m_packed->whole());
        return out;
    }

    friend bool operator==(const CowList& a, const CowList& b)
    {
        return a.sharesStorageWith(b) || (a.size() == b.size() && a.items() == b.items());
    }
    friend bool operator==(const CowList& a, const std::vector<T>& b) { return a.items() == b; }

private:
    using Block = std::shared_ptr<const std::vector<T>>;

    struct Packed {
        std::vector<Block> blocks;
        size_type size = 0;
        // The vector this was packed from, to know an unchanged list without comparing it. Weak:
        // the elements themselves go when the list that held them goes.
        std::weak_ptr<std::vector<T>> origin;
        mutable std::once_flag wholeOnce;
        mutable std::vector<T> wholeItems;

        const std::vector<T>& whole() const
        {
            std::call_once(wholeOnce, [this] {
                wholeItems.reserve(size);
                for (const auto& block : blocks)
                    wholeItems.insert(wholeItems.end(), block->begin(), block->end());
            });
            return wholeItems;
        }
    };

    static const std::vector<T>& emptyItems()
    {
        static const std::vector<T> none;
        return none;
    }

    void assign(std::vector<T> items)
    {
        m_packed.reset();
        if (items.empty())
            m_items.reset();
        else
            m_items = std::make_shared<std::vector<T>>(std::move(items));
    }

    // items[from, to) in blocks of nearly equal size, none above packedBlockSize.
    static std::vector<Block> blocksOf(const std::vector<T>& items, size_type from, size_type to)
    {
        std::vector<Block> blocks;
        if (from >= to)
            return blocks;
        const size_type count = (to - from + packedBlockSize - 1) / packedBlockSize;
        for (size_type b = 0; b < count; ++b) {
            const size_type first = from + (to - from) * b / count;
            const size_type last = from + (to - from) * (b + 1) / count;
            blocks.push_back(std::make_shared<const std::vector<T>>(items.begin() + difference_type(first),
                                                                    items.begin() + difference_type(last)));
        }
        return blocks;
    }

    // Keeps the neighbour's blocks that lie wholly within the common start or the common end of
    // the two lists; what lies between is packed anew.
    static std::vector<Block> blocksSharing(const std::vector<T>& items, const Packed& neighbour)
    {
        const size_type n = items.size();
        const size_type m = neighbour.size;
        const auto& theirs = neighbour.blocks;

        size_type commonStart = 0;
        for (const auto& block : theirs) {
            size_type i = 0;
            while (i < block->size() && commonStart < n && (*block)[i] == items[commonStart]) {
                ++i;
                ++commonStart;
            }
            if (i < block->size())
                break;
        }
        size_type commonEnd = 0;
        const size_type endLimit = std::min(n, m) - commonStart;
        for (auto block = theirs.rbegin(); block != theirs.rend() && commonEnd < endLimit; ++block) {
            size_type i = (*block)->size();
            while (i > 0 && commonEnd < endLimit && (**block)[i - 1] == items[n - 1 - commonEnd]) {
                --i;
                ++commonEnd;
            }
            if (i > 0)
                break;
        }

        std::vector<Block> blocks;
        size_type first = 0; // their blocks [0, first) come along unchanged ...
        size_type startEnd = 0;
        while (first < theirs.size() && startEnd + theirs[first]->size() <= commonStart) {
            blocks.push_back(theirs[first]);
            startEnd += theirs[first]->size();
            ++first;
        }
        size_type last = theirs.size(); // ... and so do [last, end)
        size_type endStart = m;
        while (last > first && endStart - theirs[last - 1]->size() >= m - commonEnd) {
            endStart -= theirs[last - 1]->size();
            --last;
        }
        auto middle = blocksOf(items, startEnd, endStart + n - m);
        blocks.insert(blocks.end(), std::make_move_iterator(middle.begin()), std::make_move_iterator(middle.end()));
        blocks.insert(blocks.end(), theirs.begin() + difference_type(last), theirs.end());
        return blocks;
    }

    std::shared_ptr<std::vector<T>> m_items; // null: empty, or packed
    std::shared_ptr<const Packed> m_packed;  // null unless packed
};

} // namespace pal
