#pragma once

#include "service/Offer.h"
#include "ui/PageFrame.h"
#include "ui/PagedList.h"

#include <QCoroTask>
#include <QList>

#include <optional>

class QListView;

namespace talvo {

namespace ui {
class PagedListView;
}

class OfferListModel;
class OfferRowDelegate;
class WarehouseService;

// The warehouse's commercial offers, a page at a time as the user scrolls, each with a switch that turns it on
// or off on the service. Offers are created and edited elsewhere; this page only lists and switches them.
class OffersScreen : public ui::PageFrame
{
    Q_OBJECT

public:
    static inline const QString explanation =
        QStringLiteral("تُنشأ العروض وتُعدّل عبر مسارات API في هذه المرحلة، بينما يتيح التطبيق عرضها وتفعيلها أو إيقافها.");

    // "النوع: " type " • حد الكمية: " minimum, then on a second line "من " start " إلى " end.
    static QString subtitle(const Offer& offer);

    // service must outlive the page. The first load starts at once.
    explicit OffersScreen(WarehouseService& service, QWidget* parent = nullptr);
    ~OffersScreen() override;

    bool isLoading() const;
    std::optional<QString> errorText() const;
    const QList<Offer>& offers() const;
    const OfferListModel& model() const { return *m_model; }
    QListView* listView() const { return m_view; }
    // Where the switch of the offer at this position stands in the list's viewport (empty when out of sight).
    QRect switchRect(int index) const;

public slots:
    void reload();
    // Asks the service to switch the offer at this position of the list; the list follows after a reload.
    void requestActive(int index, bool active);

signals:
    // The newest load has ended and the list shows its outcome.
    void loadSettled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QCoro::Task<ui::FetchedPage<Offer>> fetchPage(qint64 page);
    QCoro::Task<> doSetActive(qint64 offerId, bool active);
    QWidget* buildExplanation();

    WarehouseService& m_service;
    ui::PagedList<Offer>* m_list;
    OfferListModel* m_model;
    QListView* m_view;
    OfferRowDelegate* m_delegate;
    ui::PagedListView* m_paged;
};

} // namespace talvo
