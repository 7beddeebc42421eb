// The bridge from the layout's legacy control names to what each control is for. The
// controls and their handlers keep the names of the stored layout (Edit1, ComboBox1,
// RadioButton2, Button1Click); the command classes reach the controls through the
// role-named bundles below, which control_roles.cpp fills from the layout in one place.
#pragma once

#include <array>
#include <string_view>

#include "engine/species.h"

class QAction;
class QButtonGroup;
class QComboBox;
class QCustomPlot;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTextEdit;

namespace Ui {
class Form1;
}

namespace ui {

struct ResultWidgets;

struct ControlRole {
  std::string_view name;
  std::string_view role;
};

// Every control of the layout, tab by tab, except the captions beside the fields (the labels
// not listed here). The one table of them: CONTRIBUTING.md points here.
inline constexpr ControlRole kControlRoles[] = {
    // The client area, below the menu bar
    {"ClientArea", "the client area below the menu bar, parent of everything else"},
    {"Label32", "notice 重要; hidden from the second run on"},
    {"Label33", "first-use hint; hidden with Label32"},
    {"PageControl1", "the five tabs"},
    {"Button1", "実行: the Run command (Button1Click)"},
    {"Button5", "クリアー: empties both panes, the charts and the judgement"},
    {"UnconvergedNotice",
     "hidden; says where charge neutrality was not met in the last run, and where Boltzmann "
     "statistics put Ef within 3 kT of a band edge"},
    // 設定1
    {"TabSheet1", "tab 設定1: condition and impurities"},
    {"RadioGroup1", "frame 条件 around the condition buttons"},
    {"RadioButton1", "condition type 1: donor 1 alone"},
    {"RadioButton2", "condition type 6: acceptor 1 alone"},
    {"RadioButton3", "condition type 2: donor 1 and acceptor 1"},
    {"RadioButton4", "condition type 4: both donors and both acceptors"},
    {"RadioButton5", "condition type 3: donor 1 and both acceptors"},
    {"RadioButton6", "condition type 5: both donors and acceptor 1"},
    {"GroupBox1", "frame ドナー around the donor fields"},
    {"Edit1", "donor 1 ionisation energy ΔED1 (meV)"},
    {"ComboBox1", "donor 1 concentration ND1 (cm^-3)"},
    {"Edit3", "donor 2 ionisation energy ΔED2 (meV)"},
    {"ComboBox3", "donor 2 concentration ND2 (cm^-3)"},
    {"GroupBox2", "frame アクセプタ around the acceptor fields"},
    {"Edit2", "acceptor 1 ionisation energy ΔEA1 (meV)"},
    {"ComboBox2", "acceptor 1 concentration NA1 (cm^-3)"},
    {"Edit4", "acceptor 2 ionisation energy ΔEA2 (meV)"},
    {"ComboBox4", "acceptor 2 concentration NA2 (cm^-3)"},
    {"Memo3", "hidden: the parameter block a 98 save writes"},
    // 設定２
    {"TabSheet2", "tab 設定２: temperatures, result pane, material"},
    {"GroupBox3", "frame 温度設定 around the temperatures"},
    {"Edit6", "start temperature TStart (K), read-only"},
    {"Edit7", "end temperature TEnd (K), read-only"},
    {"Edit9", "temperature step 0.1 K, read-only; never read"},
    {"RadioGroup2", "frame ＯＳ選択 around the pane choice"},
    {"RadioButton7", "95/98 family: rows to the rich-text pane (PaneMode 1)"},
    {"RadioButton8", "NT family: rows to the memo pane (PaneMode 2)"},
    {"GroupBox4", "frame ドナー選択: the usual donors of the material"},
    {"RadioButton9", "the donor box's stored button Ｓｂ（アンチモン）; a pick writes Edit1"},
    {"RadioButton14", "first further donor the material offers; a pick writes Edit1"},
    {"RadioButton15", "second further donor; a pick writes Edit1"},
    {"RadioButton16", "third further donor; a pick writes Edit1"},
    {"RadioButton17", "fourth further donor; a pick writes Edit1"},
    {"GroupBox5", "frame アクセプタ選択: the usual acceptors of the material"},
    {"RadioButton10", "the acceptor box's stored button Ｐ（リン）; a pick writes Edit2"},
    {"RadioButton18", "first further acceptor the material offers; a pick writes Edit2"},
    {"RadioButton19", "second further acceptor; a pick writes Edit2"},
    {"RadioButton20", "third further acceptor; a pick writes Edit2"},
    {"RadioButton21", "fourth further acceptor; a pick writes Edit2"},
    {"GroupBox6", "frame ベース材料選択"},
    {"RadioButton11", "base material silicon (RadioButton11Click)"},
    {"RadioButton12", "base material germanium (RadioButton12Click)"},
    {"RadioButton13", "base material gallium arsenide (RadioButton13Click)"},
    {"OtherMaterials", "frame その他の材料"},
    {"SiliconCarbideButton", "base material 4H silicon carbide (SiliconCarbideClick)"},
    {"GalliumNitrideButton", "base material wurtzite gallium nitride (GalliumNitrideClick)"},
    {"UserMaterialButton", "base material of a material file (UserMaterialClick)"},
    {"OpenMaterialFile", "button opening a material file (OpenMaterialFileClick)"},
    // 結果
    {"TabSheet3", "tab 結果: result rows and judgement"},
    {"Label23", "column titles above the rows"},
    {"Memo1", "memo result pane, PaneMode 2; saved to and loaded from the NT result file"},
    {"RichEdit1", "rich-text result pane, PaneMode 1"},
    {"Edit5", "majority carrier: 電子 or 正孔"},
    {"Edit8", "judgement: n型 or p型"},
    // Nt,Ptのグラフ
    {"TabSheet4", "tab Nt,Ptのグラフ: densities"},
    {"Chart1", "electron and hole densities against 1000/T, linear"},
    {"Chart3", "the same densities, logarithmic; hidden until 対数表示"},
    {"Button3", "対数表示: Chart3 in place of Chart1"},
    {"Button4", "通常表示: Chart1 in place of Chart3"},
    // Ｅｆのグラフ
    {"TabSheet5", "tab Ｅｆのグラフ: Fermi level"},
    {"Chart2", "Fermi level against 1000/T"},
    // Panels shown over the tabs
    {"Panel1", "help panel (ヘルプ → 使い方)"},
    {"Memo2", "help text"},
    {"Button2", "closes the help panel"},
    {"Panel2", "version panel (ヘルプ → バージョン情報)"},
    {"Label24", "program name on the version panel"},
    {"Label25", "version number"},
    {"Label26", "version panel: the university"},
    {"Label27", "version panel: the laboratory"},
    {"Label28", "version panel: the team"},
    {"Button6", "closes the version panel"},
    {"Button7", "opens the update history"},
    {"Panel3", "update history panel"},
    {"Memo4", "update history text"},
    {"Button8", "closes the update history"},
    // Main menu
    {"MainMenu1", "the main menu bar"},
    {"FileF1", "menu ファイル"},
    {"Save1", "submenu of the saves"},
    {"N1", "submenu of the loads"},
    {"NT1", "NT result file save (NT1Click)"},
    {"N981", "98 parameter file save (N981Click)"},
    {"Close1", "text export (Close1Click)"},
    {"NT2", "NT result file load (NT2Click)"},
    {"N982", "98 parameter file load and recomputation (N982Click)"},
    {"Exit1", "exit (Exit1Click)"},
    {"H1", "menu ヘルプ"},
    {"U1", "opens the help panel (U1Click)"},
    {"About1", "opens the version panel (About1Click)"},
};

// The two fields of one species on the 設定1 tab.
struct SpeciesFields {
  QLineEdit* energy;         // meV
  QComboBox* concentration;  // cm^-3
};

// In engine::kSpecies order: Edit1 and ComboBox1 (donor 1), Edit3 and ComboBox3 (donor 2),
// Edit2 and ComboBox2 (acceptor 1), Edit4 and ComboBox4 (acceptor 2).
using ImpurityFields = std::array<SpeciesFields, engine::kSpecies.size()>;

struct TemperatureFields {
  QLineEdit* start;  // Edit6
  QLineEdit* end;    // Edit7
};

// The six condition buttons and the type each selects; the screen order differs from the
// type numbers.
class ConditionButtons {
 public:
  ConditionButtons() = default;
  explicit ConditionButtons(Ui::Form1& controls);
  // nullptr for a type outside 1 to 6.
  QRadioButton* ButtonOf(engine::ConditionTypeValue conditionType) const;
  // 0 for a button that is not a condition button.
  engine::ConditionTypeValue TypeOf(const QRadioButton* button) const;

 private:
  std::array<QRadioButton*, 6> byType_{};  // index type - 1
};

// What the Run command and the condition presets reach.
struct RunWidgets {
  ImpurityFields impurities;
  TemperatureFields temperatures;
  QLabel* importantNotice;  // Label32
  QLabel* firstUseHint;     // Label33
};

// A species box of the 設定２ tab.
struct SpeciesBoxWidgets {
  QButtonGroup* group;                   // DonorSpecies, AcceptorSpecies
  QRadioButton* stored;                  // RadioButton9, RadioButton10
  std::array<QRadioButton*, 4> offered;  // RadioButton14 to 17, RadioButton18 to 21
  QLineEdit* energy;                     // the field a pick writes: Edit1, Edit2
};

// What the material selection reaches.
struct MaterialWidgets {
  // RadioButton11, RadioButton12, RadioButton13, SiliconCarbideButton, GalliumNitrideButton,
  // in the order of engine::Materials().
  std::array<QRadioButton*, 5> materials;
  QRadioButton* userMaterial;     // UserMaterialButton: the material a file gave
  QPushButton* openMaterialFile;  // OpenMaterialFile
  QButtonGroup* materialGroup;    // BaseMaterial
  SpeciesBoxWidgets donors;
  SpeciesBoxWidgets acceptors;
};

// What the file commands reach besides the results.
struct FileWidgets {
  QPlainTextEdit* memo;            // Memo1
  QTextEdit* rich;                 // RichEdit1
  QPlainTextEdit* parameterBlock;  // Memo3
  ImpurityFields impurities;
  TemperatureFields temperatures;
  ConditionButtons conditions;
};

// What the comparison reaches: the three charts it draws over, and the file menu that gets
// its submenu.
struct ComparisonWidgets {
  QCustomPlot* linear;  // Chart1
  QCustomPlot* log;     // Chart3
  QCustomPlot* fermi;   // Chart2
  QMenu* fileMenu;      // FileF1
  QAction* exit;        // Exit1: the submenu goes above it
};

ImpurityFields ImpurityFieldsOf(Ui::Form1& controls);
RunWidgets RunWidgetsOf(Ui::Form1& controls);
FileWidgets FileWidgetsOf(Ui::Form1& controls);
MaterialWidgets MaterialWidgetsOf(Ui::Form1& controls);
ResultWidgets ResultWidgetsOf(Ui::Form1& controls);
ComparisonWidgets ComparisonWidgetsOf(Ui::Form1& controls);

}  // namespace ui
