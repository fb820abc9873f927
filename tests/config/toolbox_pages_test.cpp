// Which pages a started dictation refuses, with what notice.
#include <gtest/gtest.h>

#include "config/toolbox_pages.h"

namespace velmora {
namespace {

// RefusalFor returns an optional: empty means the page may be entered, otherwise it holds the
// title and text of the notice. With no job started, every one of these pages is open.
TEST(ToolboxPages, OnlyWorkFiltersAndDictationSourceAreRefusedWhileAJobIsStarted) {
    const ConfigPage pages[] = {ConfigPage::GeneralSettings, ConfigPage::WorkFilters,
                                ConfigPage::DictationSource, ConfigPage::FtpSettings,
                                ConfigPage::EmailAlerts};
    for (const ConfigPage page : pages) {
        EXPECT_FALSE(RefusalFor(page, false, "Velmora")) << int(page);
        // The expected refusal is worked out per page, so a page that starts or stops being
        // refused fails under its own number.
        const bool refused = page == ConfigPage::WorkFilters || page == ConfigPage::DictationSource;
        EXPECT_EQ(RefusalFor(page, true, "Velmora").has_value(), refused) << int(page);
    }
    // The last argument, the program name, goes in front of the page name in the title, and the
    // page name appears again in the text.
    EXPECT_EQ(RefusalFor(ConfigPage::WorkFilters, true, "Velmora"),
              (PageRefusal{"Velmora - Work Filters",
                           "Please Save or Complete or Skip the current file before entering the "
                           "Work Filters menu."}));
    EXPECT_EQ(RefusalFor(ConfigPage::DictationSource, true, "Velmora"),
              (PageRefusal{"Velmora - Dictation Source",
                           "Please Save or Complete or Skip the current file before entering the "
                           "Dictation Source menu."}));
}

} // namespace
} // namespace velmora
