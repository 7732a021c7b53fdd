#pragma once

#include <QCoroTask>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <QSet>

#include <optional>

class QLabel;
class QScrollArea;
class QStackedWidget;

namespace talvo {

namespace ui {
class CardList;
}

class WarehouseService;

// The returns tab: the warehouse's return requests, each with the one decision it waits for (approving the
// requested items, or confirming the receipt of the collected goods). Statuses are shown as the service
// sends them.
class ReturnsScreen : public QWidget
{
    Q_OBJECT

public:
    static inline const QString successMessage = QStringLiteral("تم حفظ الإجراء بنجاح.");
    // Said, after the list is reloaded, when a decision ended without an answer that tells whether it was saved.
    static inline const QString unknownMessage =
        QStringLiteral("لم يصل رد الخادم ولا يُعرف إن حُفظ الإجراء. أُعيد تحميل المرتجعات للتحقق منه.");

    // service must outlive the screen. The first load starts at once.
    explicit ReturnsScreen(WarehouseService& service, QWidget* parent = nullptr);

    bool isLoading() const { return m_loading; }
    const std::optional<QString>& errorText() const { return m_errorText; }
    const nlohmann::ordered_json::array_t& returns() const { return m_returns; }

public slots:
    void reload();
    // The decision of the return at this position of the shown list.
    void runAction(int index);

signals:
    // The newest load has ended and the list shows its outcome.
    void loadSettled();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QCoro::Task<> doReload();
    // Loads and shows the outcome; answers the failure's text, none on success or when a newer load won.
    QCoro::Task<std::optional<QString>> load();
    QCoro::Task<> doAction(nlohmann::ordered_json returnObject);
    void setRunning(qint64 id, bool running);
    void render();
    void fillList();
    QWidget* buildCard(const nlohmann::ordered_json& returnObject, int index);

    WarehouseService& m_service;
    QStackedWidget* m_stack;
    QWidget* m_loadingPage;
    QWidget* m_errorPage;
    QLabel* m_errorLabel;
    ui::CardList* m_list;
    QScrollArea* m_emptyPage;
    bool m_loading = true;
    std::optional<QString> m_errorText;
    nlohmann::ordered_json::array_t m_returns;
    // Only the newest load is shown, whatever order the answers arrive in.
    quint64 m_generation = 0;
    // Returns whose decision is on its way, by id: their button stays disabled, also on a list rebuilt meanwhile.
    QSet<qint64> m_running;
};

} // namespace talvo
