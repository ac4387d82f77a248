// The standalone app: the framework's standalone window (with an options menu
// of its own, see StandaloneWindow.h) and settings, except that the settings
// file is checked before the framework's reader sees it, and that --help,
// --version and a missing display are answered before it starts.

#include "plugin/SettingsFileGuard.h"
#include "standalone/AppCommandLine.h"
#include "standalone/StandaloneWindow.h"

#include <cstdlib>

namespace
{
class StandaloneApp : public juce::JUCEApplication
{
public:
    StandaloneApp()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.folderName = "~/.config";
        appProperties.setStorageParameters (options);

        // Absorbed like a bad preset: the app starts with default settings, the file is kept aside.
        tesk::setAsideUnsafeSettingsFile (options.getDefaultFile());
    }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        const auto background =
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
        mainWindow = std::make_unique<tesk::standalone::StandaloneWindow> (getApplicationName(), background,
                                                                           appProperties.getUserSettings());
        mainWindow->setVisible (true);
    }

    void shutdown() override
    {
        mainWindow = nullptr;
        appProperties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();

        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
            juce::Timer::callAfterDelay (100, [] {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        else
            quit();
    }

private:
    juce::ApplicationProperties appProperties;
    std::unique_ptr<tesk::standalone::StandaloneWindow> mainWindow;
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    // Called by the framework's main before anything of its GUI exists.
    if (const auto status = tesk::answerBeforeStart (juce::JUCEApplicationBase::getCommandLineParameterArray()))
        std::exit (*status);
    return new StandaloneApp();
}
