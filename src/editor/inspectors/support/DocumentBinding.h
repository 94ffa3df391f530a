#pragma once
// A binding over one field of the open project: reading takes the field from the document's current
// project, writing stores the current project with only that field replaced, so the preview and
// every other view see the change at once. The document schedules the autosave and the undo step.

#include "editor/context/Binding.h"
#include "project/ProjectDocument.h"

#include <functional>
#include <optional>
#include <utility>

namespace pal {

template <class T>
class DocumentBinding {
public:
    using Read = std::function<T(const RecordingProject&)>;
    using Write = std::function<void(RecordingProject&, const T&)>;
    // Stores a value through the document itself: for an edit that is more than one write of the
    // project (each write is published, the undo step still folds them together).
    using Store = std::function<void(ProjectDocument&, const T&)>;

    DocumentBinding(ProjectDocument& document, Read read, Write write)
        : m_document(&document), m_read(std::move(read)), m_write(std::move(write))
    {
    }

    static DocumentBinding storing(ProjectDocument& document, Read read, Store store)
    {
        DocumentBinding binding(document, std::move(read), Write());
        binding.m_store = std::move(store);
        return binding;
    }

    ProjectDocument& document() const { return *m_document; }
    T get() const { return m_read(m_document->project()); }
    T read(const RecordingProject& project) const { return m_read(project); }
    void set(const T& value) const
    {
        if (m_store)
            m_store(*m_document, value);
        else
            m_document->modify([&](RecordingProject& project) { m_write(project, value); });
    }
    Binding<T> binding() const
    {
        return {[self = *this] { return self.get(); }, [self = *this](T value) { self.set(value); }};
    }

private:
    ProjectDocument* m_document;
    Read m_read;
    Write m_write;
    Store m_store;
};

// A field of one of the project's records: bindField(document, &RecordingProject::canvas,
// &CanvasSettings::padding).
template <class Record, class T>
DocumentBinding<T> bindField(ProjectDocument& document, Record RecordingProject::*record, T Record::*field)
{
    return DocumentBinding<T>(
        document, [record, field](const RecordingProject& project) { return project.*record.*field; },
        [record, field](RecordingProject& project, const T& value) { project.*record.*field = value; });
}

// An optional field shown with its fallback while the project doesn't hold it; the field is
// written only when the user changes the control.
template <class Record, class T>
DocumentBinding<T> bindField(ProjectDocument& document, Record RecordingProject::*record,
                             std::optional<T> Record::*field, T fallback)
{
    return DocumentBinding<T>(
        document,
        [record, field, fallback](const RecordingProject& project) { return (project.*record.*field).value_or(fallback); },
        [record, field](RecordingProject& project, const T& value) { project.*record.*field = value; });
}

// One field of a record that another binding reads and writes (a piece's style, say): writing reads
// the record afresh, changes the field and writes the whole record back through that binding.
template <class Record, class T>
DocumentBinding<T> bindMember(DocumentBinding<Record> record, T Record::*field)
{
    return DocumentBinding<T>::storing(
        record.document(), [record, field](const RecordingProject& project) { return record.read(project).*field; },
        [record, field](ProjectDocument&, const T& value) {
            Record changed = record.get();
            changed.*field = value;
            record.set(changed);
        });
}

} // namespace pal
