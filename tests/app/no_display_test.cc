// The desktop program started where there is no display to show it on.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

// Starts the built program as a child process once per case, in an environment without a usable
// display, and checks how it ends and what it writes to each stream.
TEST(NoDisplayTest, SaysWhatIsMissingInOneLineAndExits1) {
  struct Case {
    const char* name;
    const char* display;  // null: unset
    const char* missing;
  };
  const Case cases[] = {
      {"unset", nullptr, "DISPLAY is not set"},
      {"nobody listening", ":93", "cannot connect to the display :93"},
  };
  QTemporaryDir config_home;
  ASSERT_TRUE(config_home.isValid());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Both variables go first, so the display of the session running the tests can't leak in; the
    // "unset" case puts nothing back.
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    if (c.display != nullptr) environment.insert("DISPLAY", c.display);
    // Pins Qt to the X11 plugin, which needs DISPLAY, whatever platform the tests themselves run
    // on.
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("XDG_CONFIG_HOME", config_home.path());
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(KELVRANE_PROGRAM), {});
    // Also false if the program could not be started; the limit is 30 seconds.
    ASSERT_TRUE(program.waitForFinished(30000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);  // not Qt's abort
    EXPECT_EQ(program.exitCode(), 1);
    const QString error = QString::fromLocal8Bit(program.readAllStandardError());
    // One newline in all: an extra diagnostic line from Qt would make it two and fail.
    EXPECT_EQ(error.count('\n'), 1) << error.toStdString();
    EXPECT_TRUE(error.startsWith("kelvrane: ")) << error.toStdString();
    for (const char* part : {c.missing, "kelvrane-cli", "xvfb-run kelvrane"}) {
      EXPECT_TRUE(error.contains(part)) << part << " in " << error.toStdString();
    }
    EXPECT_TRUE(program.readAllStandardOutput().isEmpty());
  }
}

}  // namespace
