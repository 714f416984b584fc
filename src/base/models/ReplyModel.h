#pragma once

#include <QJsonValue>
#include <QString>

#include <memory>

namespace vexlo {

// A reply payload ("data") as a typed record. Models are made only by ModelMapper::make.
class ReplyModel {
public:
    virtual ~ReplyModel() = default;
    virtual QString className() const = 0;
};

using ReplyModelPtr = std::shared_ptr<ReplyModel>;

namespace ModelMapper {
// A new instance of the named model filled from `value` (a JSON object); nullptr when the class is
// unknown or the value is not an object.
ReplyModelPtr make(const QString& className, const QJsonValue& value);
// Whether make() knows the class.
bool knows(const QString& className);
} // namespace ModelMapper

} // namespace vexlo
