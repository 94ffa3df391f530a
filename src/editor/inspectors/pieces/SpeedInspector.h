#pragma once
// The Pieces tab of the inspector: the controls of the selected Clip piece (its speed, hiding the
// cursor, the captured sources' volumes, the cuts at its ends and the two ways to delete it), or a
// note that says to select one.

#include "project/Uuid.h"

#include <QWidget>

#include <optional>

namespace pal {

struct EditorContext;

class SpeedInspector : public QWidget {
public:
    explicit SpeedInspector(EditorContext& context, QWidget* parent = nullptr);

    // The controls shown now; null while the empty state shows.
    QWidget* controls() const { return m_controls; }

private:
    void refresh();

    EditorContext& m_context;
    QWidget* m_shown = nullptr;
    QWidget* m_controls = nullptr;
    std::optional<Uuid> m_shownID;
};

QWidget* makeSpeedInspector(EditorContext& context);

} // namespace pal
