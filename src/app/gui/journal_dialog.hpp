#pragma once
// The journal export dialog: gathers the format, the counter account, the columns
// and what to do with unclassified rows, and shows the preview the application
// computes for them. It decides nothing itself.

#include <QDialog>
#include <map>
#include <string>
#include <vector>

#include "app/journal_view.hpp"

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class QCheckBox;

namespace moricca::app::gui {

class JournalDialog : public QDialog {
    Q_OBJECT
public:
    JournalDialog(const JournalSetup& setup, JournalPreviewer preview, QWidget* parent = nullptr);

    /// The choices as they stand.
    exports::JournalSettings settings() const;
    /// The choices with the other statements chosen to go into the same file.
    JournalChoice choice() const;

    QComboBox* format_box() const { return format_; }
    QLineEdit* counter_edit() const { return counter_; }
    QComboBox* date_box() const { return date_; }
    QComboBox* description_box() const { return description_; }
    QComboBox* memo_box() const { return memo_; }
    QRadioButton* unclassified_account_button() const { return use_account_; }
    QLineEdit* unclassified_edit() const { return unclassified_; }
    QTableWidget* preview_table() const { return table_; }
    QLabel* count_label() const { return count_; }
    QLabel* left_out_label() const { return left_out_; }
    QLabel* problems_label() const { return problems_; }
    QLabel* notices_label() const { return notices_; }
    QSpinBox* year_box() const { return year_; }
    /// "家事分 (journal.txt の [家事按分]) を事業主貸にする".
    QCheckBox* private_share_box() const { return private_share_; }
    /// The accounts without a name for the accounting program: the account, and the
    /// name to write (editable).
    QTableWidget* names_table() const { return names_; }
    /// Which statements go into the file: the current one, all, or those ticked in
    /// the datasets table (the other statements, each with its counter account).
    QRadioButton* current_only_button() const { return current_only_; }
    QRadioButton* all_datasets_button() const { return all_datasets_; }
    QRadioButton* chosen_datasets_button() const { return chosen_datasets_; }
    QTableWidget* datasets_table() const { return datasets_; }
    QPushButton* export_button() const { return export_; }
    QPushButton* cancel_button() const { return cancel_; }

private:
    /// Recomputes the preview for the current choices.
    void refresh();
    /// Shows `accounts` in the names table, keeping the names typed so far.
    void show_unmapped(const std::vector<std::string>& accounts);

    JournalPreviewer preview_;
    QComboBox* format_ = nullptr;
    QLineEdit* counter_ = nullptr;
    QComboBox* date_ = nullptr;
    QComboBox* description_ = nullptr;
    QComboBox* memo_ = nullptr;
    QRadioButton* skip_ = nullptr;
    QRadioButton* use_account_ = nullptr;
    QLineEdit* unclassified_ = nullptr;
    QTableWidget* table_ = nullptr;
    QLabel* count_ = nullptr;
    QLabel* left_out_ = nullptr;
    QLabel* problems_ = nullptr;
    QLabel* notices_ = nullptr;
    QCheckBox* private_share_ = nullptr;
    QSpinBox* year_ = nullptr;
    QTableWidget* names_ = nullptr;
    QRadioButton* current_only_ = nullptr;
    QRadioButton* all_datasets_ = nullptr;
    QRadioButton* chosen_datasets_ = nullptr;
    QTableWidget* datasets_ = nullptr;
    /// Names typed in the names table, by account; kept while the list changes.
    std::map<std::string, std::string> names_typed_;
    QPushButton* export_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace moricca::app::gui
