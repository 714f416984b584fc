#pragma once

#include "base/net/BaseApi.h"

#include <QVariantList>

namespace vexlo {

// A list request fetched page by page. resultData() holds the items of every page received so far,
// as models (ReplyModelPtr) when modelClassName() names one, else as QJsonValue. Success hands the
// page's raw "data" list (a QJsonValue).
class PageBaseApi : public BaseApi {
public:
    static inline const QString kFormatErrorText = QStringLiteral("服务端数据格式错误");

    PageBaseApi();

    virtual qint64 pageSize() const;
    void requestNewData();
    void requestMoreData();

    qint64 page_num() const { return m_pageNum; }
    bool hasMore() const { return m_hasMore; }
    const QVariantList& resultData() const { return m_resultData; }
    // For the list screen; the request never reads it.
    bool removeInfiniteScrolling() const { return m_removeInfiniteScrolling; }
    void setRemoveInfiniteScrolling(bool remove) { m_removeInfiniteScrolling = remove; }

    void successWithResultData(OperationId operation, const QVariant& value) override;

private:
    void setPageFields();

    qint64 m_pageNum = 1;
    bool m_hasMore = true;
    QVariantList m_resultData;
    bool m_removeInfiniteScrolling = false;
};

} // namespace vexlo
