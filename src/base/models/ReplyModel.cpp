/*
 * Maps a model class name to a factory that builds that typed reply model from a JSON object, so a
 * request can name its model as text. make() rejects non-objects, looks the name up in a table
 * built from each model's staticClassName(), and calls the matching factory; knows() only checks
 * the table.
 */
#include "base/models/ReplyModel.h"

#include "base/models/BannersModel.h"
#include "base/models/ManageHomePageModel.h"
#include "base/models/NewsModel.h"
#include "base/models/PiaojuLoanMoneyModel.h"
#include "base/models/ProductModel.h"
#include "base/models/VersionInfoModel.h"

#include <QHash>

namespace vexlo::ModelMapper {

namespace {

using Factory = ReplyModelPtr (*)(const QJsonObject&);

template <class M> ReplyModelPtr makeModel(const QJsonObject& object) {
    return M::fromJson(object);
}

template <class M> std::pair<QString, Factory> entry() {
    return {M::staticClassName(), &makeModel<M>};
}

// The reply models a request can name, by their class names.
const QHash<QString, Factory>& factories() {
    // Built once on the first call, so every later lookup shares it; the keys match what
    // className() reports on the models made.
    static const QHash<QString, Factory> table{
        entry<VersionInfoModel>(),     entry<ManageHomePageModel>(), entry<ProductModel>(),
        entry<PiaojuLoanMoneyModel>(), entry<BannersModel>(),        entry<NewsModel>(),
    };
    return table;
}

} // namespace

ReplyModelPtr make(const QString& className, const QJsonValue& value) {
    if (!value.isObject())
        return nullptr;
    // An unknown name gives a null function pointer from value(), which the next check turns into
    // nullptr.
    const Factory factory = factories().value(className);
    if (!factory)
        return nullptr;
    return factory(value.toObject());
}

bool knows(const QString& className) {
    return factories().contains(className);
}

} // namespace vexlo::ModelMapper
