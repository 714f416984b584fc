/*
 * Pages through a list endpoint. requestNewData() restarts at page 1 and requestMoreData() moves
 * to the next page. Both write pageNo and pageSize before starting. The success override requires
 * data to be a list, maps the items, and replaces or extends the stored results.
 */
#include "base/net/PageBaseApi.h"

#include <QJsonArray>

namespace vexlo {

namespace {
const QString kPageNoKey = QStringLiteral("pageNo");
const QString kPageSizeKey = QStringLiteral("pageSize");
} // namespace

PageBaseApi::PageBaseApi() {
    requestBody().insert(kPageNoKey, QStringLiteral("1"));
}

qint64 PageBaseApi::pageSize() const {
    return 20;
}

void PageBaseApi::setPageFields() {
    requestBody().insert(kPageNoKey, QString::number(m_pageNum));
    requestBody().insert(kPageSizeKey, QString::number(pageSize()));
}

void PageBaseApi::requestNewData() {
    m_pageNum = 1;
    setPageFields();
    startRequest();
}

void PageBaseApi::requestMoreData() {
    ++m_pageNum;
    setPageFields();
    startRequest();
}

void PageBaseApi::successWithResultData(OperationId, const QVariant& value) {
    const QJsonValue data = jsonOf(value);
    if (!data.isArray()) {
        callFail(kFormatErrorText);
        return;
    }
    const QJsonArray items = data.toArray();
    // A full page means more may follow: with the default size 20, 20 items set m_hasMore and 19
    // clear it.
    m_hasMore = items.size() >= pageSize();
    QVariantList page;
    const QString model = modelClassName();
    for (const QJsonValue item : items) {
        if (model.isEmpty()) {
            page.append(QVariant::fromValue(item));
        } else if (ReplyModelPtr mapped = ModelMapper::make(model, item)) {
            page.append(QVariant::fromValue(mapped));
        }
    }
    if (m_pageNum <= 1)
        m_resultData = page;
    else
        m_resultData += page;
    // The callback gets the raw data value; the mapped page is kept in m_resultData.
    callSuccess(value);
}

} // namespace vexlo
