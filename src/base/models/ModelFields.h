#pragma once

#include "base/models/JsonRead.h"
#include "base/models/ReplyModel.h"

#include <QHash>
#include <QList>

#include <functional>
#include <initializer_list>
#include <variant>
#include <vector>

namespace vexlo::ModelFields {

// One field of a model: the JSON key it is filled from and where it goes. Text, numbers, a nested
// model, a list of models, or a list kept as JSON. Each model class lists its fields once in such a
// table; fill() is the one mapper behind every class.
template <class M> struct ModelSlot {
    QString className;
    std::function<void(M&, ReplyModelPtr)> store;
};

template <class M> struct Field {
    QString key;
    std::variant<QString M::*, qint64 M::*, double M::*, QJsonArray M::*, ModelSlot<M>> target;
    bool isList = false; // for a ModelSlot: a list of models
};

// The fields of one model class, found by key in constant time.
template <class M> class FieldTable {
public:
    FieldTable(std::initializer_list<Field<M>> fields) : m_fields(fields) {
        for (qsizetype i = 0; i < qsizetype(m_fields.size()); ++i)
            m_index.insert(m_fields[size_t(i)].key, i);
    }
    const Field<M>* find(const QString& key) const {
        const auto it = m_index.constFind(key);
        return it == m_index.cend() ? nullptr : &m_fields[size_t(*it)];
    }

private:
    std::vector<Field<M>> m_fields;
    QHash<QString, qsizetype> m_index;
};

template <class M> Field<M> text(const char* key, QString M::*member) {
    return {QString::fromLatin1(key), member};
}
template <class M> Field<M> integer(const char* key, qint64 M::*member) {
    return {QString::fromLatin1(key), member};
}
template <class M> Field<M> real(const char* key, double M::*member) {
    return {QString::fromLatin1(key), member};
}
template <class M> Field<M> jsonList(const char* key, QJsonArray M::*member) {
    return {QString::fromLatin1(key), member};
}
template <class M, class T> Field<M> model(const char* key, std::shared_ptr<T> M::*member) {
    return {QString::fromLatin1(key), ModelSlot<M>{T::staticClassName(), [member](M& m, ReplyModelPtr p) {
                                                       m.*member = std::dynamic_pointer_cast<T>(std::move(p));
                                                   }}};
}
template <class M, class T> Field<M> modelList(const char* key, QList<std::shared_ptr<T>> M::*member) {
    return {QString::fromLatin1(key),
            ModelSlot<M>{T::staticClassName(),
                         [member](M& m, ReplyModelPtr p) {
                             if (auto typed = std::dynamic_pointer_cast<T>(std::move(p)))
                                 (m.*member).append(std::move(typed));
                         }},
            true};
}

template <class... Ts> struct Overloaded : Ts... { using Ts::operator()...; };
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

// Fills `m` from `object` by its field table. Absent keys, null and wrong types leave a field as it
// was (empty text, 0, no model, empty list); a list element that is not an object is skipped.
template <class M> void fill(M& m, const QJsonObject& object, const FieldTable<M>& table) {
    // One pass over the reply's keys: QJsonObject::value() is a linear search, and a lookup per field
    // made a large home reply quadratic.
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        const Field<M>* found = table.find(it.key());
        if (!found)
            continue;
        const Field<M>& field = *found;
        const QJsonValue value = it.value();
        if (value.isUndefined() || value.isNull())
            continue;
        std::visit(Overloaded{
                       [&](QString M::*member) {
                           if (auto v = JsonRead::text(value))
                               m.*member = std::move(*v);
                       },
                       [&](qint64 M::*member) {
                           if (auto v = JsonRead::integer(value))
                               m.*member = *v;
                       },
                       [&](double M::*member) {
                           if (auto v = JsonRead::number(value))
                               m.*member = *v;
                       },
                       [&](QJsonArray M::*member) {
                           if (auto v = JsonRead::list(value))
                               m.*member = std::move(*v);
                       },
                       [&](const ModelSlot<M>& slot) {
                           if (!field.isList) {
                               if (value.isObject())
                                   slot.store(m, ModelMapper::make(slot.className, value));
                               return;
                           }
                           if (!value.isArray())
                               return;
                           const QJsonArray items = value.toArray();
                           for (const QJsonValue& item : items) {
                               if (item.isObject())
                                   slot.store(m, ModelMapper::make(slot.className, item));
                           }
                       },
                   },
                   field.target);
    }
}

} // namespace vexlo::ModelFields
