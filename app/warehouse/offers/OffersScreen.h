#pragma once

#include "service/Offer.h"
#include "ui/PageFrame.h"

#include <QCoroTask>
#include <QList>

#include <optional>

class QLabel;
class QStackedWidget;

namespace talvo {

namespace ui {
class CardList;
}

class WarehouseService;

// The warehouse's commercial offers, each with a switch that turns it on or off on the service. Offers are
// created and edited elsewhere; this page only lists and switches them.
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

    bool isLoading() const { return m_loading; }
    const std::optional<QString>& errorText() const { return m_errorText; }
    const QList<Offer>& offers() const { return m_offers; }

public slots:
    void reload();
    // Asks the service to switch the offer at this position of the list; the list follows after a reload.
    void requestActive(int index, bool active);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QCoro::Task<> doReload();
    QCoro::Task<> doSetActive(qint64 offerId, bool active);
    void render();
    void fillList();
    QWidget* buildOfferCard(const Offer& offer, int index);

    WarehouseService& m_service;
    QStackedWidget* m_stack;
    QWidget* m_loadingPage;
    QLabel* m_errorLabel;
    ui::CardList* m_list;
    QList<Offer> m_offers;
    bool m_loading = true;
    std::optional<QString> m_errorText;
    quint64 m_generation = 0;
};

} // namespace talvo
