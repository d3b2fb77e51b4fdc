#pragma once
// The rule dialog: an account (picked or typed) and a fragment of the shop name,
// with the live count of rows it would classify and its warnings before anything is
// written. It only gathers the choice; the caller appends it.

#include <QDialog>
#include <optional>

#include "app/dialogs.hpp"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace moricca::app::gui {

class ShopRuleDialog : public QDialog {
    Q_OBJECT
public:
    explicit ShopRuleDialog(ShopRuleRequest request, QWidget* parent = nullptr);

    /// The account as chosen (a picked entry's name, or the typed text) and the fragment.
    ShopRule rule() const;

    QComboBox* account_combo() const { return account_; }
    QLineEdit* fragment_edit() const { return fragment_; }
    QLabel* count_label() const { return count_; }
    QLabel* warning_label() const { return warnings_; }
    QPushButton* approve_button() const { return approve_button_; }
    QPushButton* cancel_button() const { return cancel_button_; }

private:
    void update_check();
    /// The user changed the account or the fragment: refusals are shown from now on.
    void user_acted();

    ShopRuleRequest request_;
    QComboBox* account_ = nullptr;
    QLineEdit* fragment_ = nullptr;
    QLabel* count_ = nullptr;
    QLabel* warnings_ = nullptr;
    QPushButton* approve_button_ = nullptr;
    QPushButton* cancel_button_ = nullptr;
    bool user_acted_ = false;
};

}  // namespace moricca::app::gui
