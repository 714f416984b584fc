/*
 * Builds the bill-backed loan product of the home reply from its JSON object. Every field but one
 * is read as text, and "tagList" is kept as the raw JSON array.
 */
#include "base/models/PiaojuLoanMoneyModel.h"

#include "base/models/ModelFields.h"

namespace vexlo {

std::shared_ptr<PiaojuLoanMoneyModel> PiaojuLoanMoneyModel::fromJson(const QJsonObject& object) {
    // A rate sent as 0.085 arrives as "0.085" and an amount sent as 3.0 arrives as "3", since
    // numbers become their shortest decimal text. tagList takes only a JSON array; any other value
    // leaves it empty. Lookup is by key, so entry order does not matter, and a key listed twice
    // keeps only its later entry.
    static const ModelFields::FieldTable<PiaojuLoanMoneyModel> table = {
        ModelFields::text("consumer_level", &PiaojuLoanMoneyModel::consumer_level),
        ModelFields::text("desc", &PiaojuLoanMoneyModel::desc),
        ModelFields::text("due_time", &PiaojuLoanMoneyModel::due_time),
        ModelFields::text("investCount", &PiaojuLoanMoneyModel::investCount),
        ModelFields::text("lastTime", &PiaojuLoanMoneyModel::lastTime),
        ModelFields::text("listUrl", &PiaojuLoanMoneyModel::listUrl),
        ModelFields::text("loan_channel_name", &PiaojuLoanMoneyModel::loan_channel_name),
        ModelFields::text("loan_money", &PiaojuLoanMoneyModel::loan_money),
        ModelFields::text("loan_money_code", &PiaojuLoanMoneyModel::loan_money_code),
        ModelFields::text("loan_money_name", &PiaojuLoanMoneyModel::loan_money_name),
        ModelFields::text("loan_money_zheng", &PiaojuLoanMoneyModel::loan_money_zheng),
        ModelFields::text("loan_rate", &PiaojuLoanMoneyModel::loan_rate),
        ModelFields::text("maxPayMoney", &PiaojuLoanMoneyModel::maxPayMoney),
        ModelFields::text("re_pay_type", &PiaojuLoanMoneyModel::re_pay_type),
        ModelFields::text("remainState", &PiaojuLoanMoneyModel::remainState),
        ModelFields::text("remain_money", &PiaojuLoanMoneyModel::remain_money),
        ModelFields::text("ret_peroid", &PiaojuLoanMoneyModel::ret_peroid),
        ModelFields::text("state", &PiaojuLoanMoneyModel::state),
        ModelFields::jsonList("tagList", &PiaojuLoanMoneyModel::tagList),
        ModelFields::text("url", &PiaojuLoanMoneyModel::url),
        ModelFields::text("unit", &PiaojuLoanMoneyModel::unit),
    };
    auto model = std::make_shared<PiaojuLoanMoneyModel>();
    ModelFields::fill(*model, object, table);
    return model;
}

} // namespace vexlo
