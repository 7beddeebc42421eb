// The table of legacy control names and roles against the stored layout, and the bundles
// the commands get against the roles the table gives their controls.
#include "ui/control_roles.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/window_fixture.h"

namespace {

using ControlRolesTest = WindowTest;

std::map<std::string, std::string> Roles() {
  std::map<std::string, std::string> roles;
  for (const ui::ControlRole& entry : ui::kControlRoles) {
    EXPECT_TRUE(roles.emplace(entry.name, entry.role).second) << entry.name << " twice";
  }
  return roles;
}

std::string RoleOf(const QObject* control) {
  const auto roles = Roles();
  const auto found = roles.find(control->objectName().toStdString());
  return found == roles.end() ? "<not in the table>" : found->second;
}

QString SourceText(const char* path) {
  QFile file(QStringLiteral(CALC_SOURCE_DIR "/") + QString::fromUtf8(path));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
  return QString::fromUtf8(file.readAll());
}

// Every widget and action the stored layout names, but the window itself, and every name
// in the table is one of them. The captions beside the fields need no entry.
TEST(ControlRoles, NameEveryControlOfTheLayoutAndNothingElse) {
  const auto roles = Roles();
  const QRegularExpression control(
      QStringLiteral("<widget class=\"(\\w+)\" name=\"(\\w+)\"|<action name=\"(\\w+)\""));
  std::set<std::string> layout;
  for (const QRegularExpressionMatch& m : control.globalMatch(SourceText("ui/tform1.ui"))) {
    const bool action = m.capturedLength(3) > 0;
    const std::string name = m.captured(action ? 3 : 2).toStdString();
    const QString kind = m.captured(1);
    if (kind == QLatin1String("QMainWindow")) continue;
    layout.insert(name);
    if (kind != QLatin1String("QLabel")) {
      EXPECT_TRUE(roles.contains(name)) << name << " has no role";
    }
  }
  EXPECT_GT(layout.size(), 90u);
  for (const auto& [name, role] : roles) {
    EXPECT_TRUE(layout.contains(name)) << name << " is not in the layout";
  }
}

TEST_F(ControlRolesTest, ConditionButtonsSelectTheTypeTheirRoleNames) {
  const ui::ConditionButtons buttons(c);
  for (int type = 1; type <= 6; ++type) {
    const QRadioButton* button = buttons.ButtonOf(engine::ConditionTypeValue{type});
    ASSERT_NE(button, nullptr) << type;
    EXPECT_TRUE(RoleOf(button).starts_with("condition type " + std::to_string(type) + ":"))
        << Utf8(button->objectName()) << ": " << RoleOf(button);
    EXPECT_EQ(engine::ConditionNumber(buttons.TypeOf(button)), type);
  }
  EXPECT_EQ(buttons.ButtonOf(engine::ConditionTypeValue{0}), nullptr);
  EXPECT_EQ(buttons.ButtonOf(engine::ConditionTypeValue{7}), nullptr);
  EXPECT_EQ(engine::ConditionNumber(buttons.TypeOf(c.RadioButton7)), 0);
}

TEST_F(ControlRolesTest, ImpurityFieldsFollowTheSpeciesOrderOfTheEngine) {
  const char* const species[] = {"donor 1", "donor 2", "acceptor 1", "acceptor 2"};
  const ui::ImpurityFields fields = ui::ImpurityFieldsOf(c);
  ASSERT_EQ(std::size(species), fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    EXPECT_TRUE(
        RoleOf(fields[i].energy).starts_with(species[i] + std::string(" ionisation energy")))
        << RoleOf(fields[i].energy);
    EXPECT_TRUE(
        RoleOf(fields[i].concentration).starts_with(species[i] + std::string(" concentration")))
        << RoleOf(fields[i].concentration);
  }
}

}  // namespace
