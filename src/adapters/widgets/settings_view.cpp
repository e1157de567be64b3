#include "adapters/widgets/settings_view.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "adapters/widgets/wayland_shortcut_hint.h"
#include "hotkey/shortcut_status.h"
#include "platform/updater.h"
#include "settings/settings.h"

namespace quillet {

namespace {

// The interface font of the original design is 13 points; the form's explicit sizes are
// scaled from it to the user's font, so a larger desktop font makes the whole form larger.
QFont scaledFont(const QFont& base, double designSize, QFont::Weight weight = QFont::Normal) {
    QFont f = base;
    if (f.pointSizeF() > 0) f.setPointSizeF(f.pointSizeF() * designSize / 13.0);
    f.setWeight(weight);
    return f;
}

// Text colours at the second and third levels of emphasis: the normal text colour made
// progressively fainter, so they follow light and dark themes.
void setFaintText(QWidget* w, double opacity) {
    QPalette p = w->palette();
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        QColor c = p.color(group, QPalette::WindowText);
        c.setAlphaF(opacity);
        p.setColor(group, QPalette::WindowText, c);
    }
    w->setPalette(p);
}

// A rounded group behind a section's rows, drawn in the theme's base colour.
class SectionGroup final : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(palette().color(QPalette::Mid));
        p.setBrush(palette().color(QPalette::Base));
        p.drawRoundedRect(r, 8, 8);
    }
};

const char* const kHomepage = "https://github.com/quillet/quillet";

}  // namespace

SettingsView::SettingsView(Settings& settings, Updater* updater, RecorderFactory makeRecorder,
                           QWidget* parent, ShortcutStatus* shortcutStatus, bool desktopBindingHint)
    : QWidget(parent),
      settings_(settings),
      updater_(updater),
      shortcutStatus_(shortcutStatus),
      desktopBindingHint_(desktopBindingHint),
      makeRecorder_(std::move(makeRecorder)) {
    setObjectName("settingsView");
    // The layout's own minimum (more than 320 x 380 points) keeps every row readable; a
    // smaller window scrolls instead of squeezing the rows.
    auto* form = new QVBoxLayout(this);
    form->setSpacing(0);
    form->setContentsMargins(12, 2, 12, 4);

    // Output
    {
        auto* group = makeSection(form, tr("Output"));
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(tr("After OCR"), group));
        row->addStretch(1);
        auto* segmentBox = new QHBoxLayout;
        segmentBox->setSpacing(0);
        auto* buttons = new QButtonGroup(this);
        buttons->setExclusive(true);
        for (std::size_t i = 0; i < kAllOutputModes.size(); ++i) {
            const OutputMode mode = kAllOutputModes[i];
            auto* segment = new QPushButton(
                QString::fromUtf8(displayName(mode).data(), qsizetype(displayName(mode).size())),
                group);
            segment->setObjectName(
                QStringLiteral("outputMode.") +
                QString::fromUtf8(rawValue(mode).data(), qsizetype(rawValue(mode).size())));
            segment->setCheckable(true);
            segment->setAutoDefault(false);
            buttons->addButton(segment, int(i));
            segmentBox->addWidget(segment);
            segments_[i] = segment;
        }
        row->addLayout(segmentBox);
        group->layout()->addItem(row);
        // Choosing the segment that is already selected changes nothing and assigns nothing.
        connect(buttons, &QButtonGroup::idClicked, this, [this](int id) {
            const OutputMode mode = kAllOutputModes[std::size_t(id)];
            if (mode != settings_.outputMode()) settings_.setOutputMode(mode);
        });
        subscriptions_.push_back(settings_.onOutputMode([this](const OutputMode& mode) {
            for (std::size_t i = 0; i < kAllOutputModes.size(); ++i)
                segments_[i]->setChecked(kAllOutputModes[i] == mode);
        }));
    }

    // A toggle bound to one Boolean property: a click assigns it, an announcement redraws it.
    using Setter = void (Settings::*)(bool);
    using Subscriber = Subscription (Settings::*)(std::function<void(const bool&)>, Delivery);
    auto toggle = [this](QWidget* group, const QString& text, const char* name, Setter set,
                         Subscriber subscribe) {
        auto* box = new QCheckBox(text, group);
        box->setObjectName(name);
        group->layout()->addWidget(box);
        // Named, not temporaries in the member-pointer calls: built by GCC 12 with
        // AddressSanitizer, those calls crashed (after warning "may be used uninitialized").
        Settings* model = &settings_;
        connect(box, &QCheckBox::clicked, this, [model, set](bool on) { (model->*set)(on); });
        std::function<void(const bool&)> redraw = [box](const bool& on) { box->setChecked(on); };
        subscriptions_.push_back(
            (model->*subscribe)(std::move(redraw), Delivery::currentThenChanges));
        return box;
    };

    // Capture
    {
        auto* group = makeSection(form, tr("Capture"));
        toggle(group, tr("Shutter sound"), keys::shutterSound, &Settings::setShutterSound,
               &Settings::onShutterSound);
        toggle(group, tr("Show notification when copied"), keys::showNotification,
               &Settings::setShowNotification, &Settings::onShowNotification);
    }

    // Keyboard Shortcut
    {
        shortcutSection_ = makeSection(form, tr("Keyboard Shortcut"));
        toggle(shortcutSection_, tr("Enable global hotkey"), keys::hotkeyEnabled,
               &Settings::setHotkeyEnabled, &Settings::onHotkeyEnabled);
        if (desktopBindingHint_)
            shortcutSection_->layout()->addWidget(new WaylandShortcutHint(shortcutSection_));
        subscriptions_.push_back(
            settings_.onHotkeyEnabled([this](const bool& on) { showShortcutRow(on); }));
        // Where no program can grab keys, the hint above says so and what to do instead; the
        // note would only repeat it.
        if (shortcutStatus_ && !desktopBindingHint_) {
            subscriptions_.push_back(shortcutStatus_->onChange(
                [this](const std::string& problem) { showShortcutProblem(problem); }));
        }
    }

    // General
    {
        auto* group = makeSection(form, tr("General"));
        toggle(group, tr("Launch at login"), keys::launchAtLogin, &Settings::setLaunchAtLogin,
               &Settings::onLaunchAtLogin);
    }

    // About
    {
        auto* group = makeSection(form, tr("About"));
        group->layout()->addWidget(buildAboutRow());
        if (updater_) {
            auto* button = new QPushButton(
                QIcon::fromTheme("arrow.triangle.2.circlepath", QIcon::fromTheme("view-refresh")),
                tr("Check for Updates"), group);
            button->setObjectName("checkForUpdates");
            button->setFlat(true);
            button->setAutoDefault(false);
            button->setFont(scaledFont(font(), 12));
            auto* padded = new QVBoxLayout;
            padded->setContentsMargins(0, 4, 0, 0);
            padded->addWidget(button, 0, Qt::AlignLeft);
            group->layout()->addItem(padded);
            connect(button, &QPushButton::clicked, this, [this] { updater_->checkForUpdates(); });
        }
    }
    form->addStretch(1);
}

SettingsView::~SettingsView() = default;

QWidget* SettingsView::makeSection(QVBoxLayout* into, const QString& title) {
    auto* heading = new QLabel(title, this);
    heading->setFont(scaledFont(font(), 13, QFont::DemiBold));
    heading->setContentsMargins(4, 5, 0, 2);
    into->addWidget(heading);
    auto* group = new SectionGroup(this);
    group->setObjectName("section." + title);
    auto* rows = new QVBoxLayout(group);
    rows->setContentsMargins(10, 4, 10, 4);
    rows->setSpacing(4);
    into->addWidget(group);
    return group;
}

// The "Shortcut:" row exists only while the shortcut is enabled. It is built anew each time
// it appears, so a recording left unfinished never survives switching the shortcut off. The
// old row is deleted later: the announcement that hides it may come from inside one of the
// recorder's own event handlers.
void SettingsView::showShortcutRow(bool shown) {
    if (shown == !shortcutRow_.isNull()) return;
    if (!shown) {
        shortcutRow_->hide();
        shortcutSection_->layout()->removeWidget(shortcutRow_);
        if (shortcutNote_) {
            shortcutNote_->hide();
            shortcutSection_->layout()->removeWidget(shortcutNote_);
        }
        shortcutRow_->deleteLater();
        shortcutRow_ = nullptr;
        return;
    }
    auto* row = new QWidget(shortcutSection_);
    row->setObjectName("shortcutRow");
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(tr("Shortcut:"), row), 0, Qt::AlignVCenter);
    if (makeRecorder_) {
        if (QWidget* recorder = makeRecorder_(row)) {
            recorder->setParent(row);
            recorder->setFixedSize(160, 24);
            layout->addWidget(recorder, 0, Qt::AlignVCenter);
        }
    }
    layout->addStretch(1);
    shortcutSection_->layout()->addWidget(row);
    row->show();
    shortcutRow_ = row;
    // Why the shortcut does nothing, when it could not be registered: right under it, in the
    // section that holds it.
    auto* note = new QLabel(row);
    note->setObjectName("shortcutNote");
    note->setWordWrap(true);
    shortcutSection_->layout()->addWidget(note);
    connect(row, &QObject::destroyed, note, &QObject::deleteLater);
    shortcutNote_ = note;
    showShortcutProblem(shortcutStatus_ && !desktopBindingHint_ ? shortcutStatus_->problem()
                                                                : std::string());
}

void SettingsView::showShortcutProblem(const std::string& problem) {
    if (!shortcutNote_) return;
    shortcutNote_->setText(QString::fromStdString(problem));
    shortcutNote_->setVisible(!problem.empty());
}

QWidget* SettingsView::buildAboutRow() {
    auto* identity = new QWidget(this);
    identity->setObjectName("aboutIdentity");
    auto* row = new QHBoxLayout(identity);
    row->setContentsMargins(0, 4, 0, 4);
    row->setSpacing(14);

    auto* icon = new QLabel(identity);
    icon->setObjectName("appIcon");
    icon->setFixedSize(44, 44);
    icon->setPixmap(loadedAppIcon(44, 10, devicePixelRatioF()));
    row->addWidget(icon, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto* nameLine = new QHBoxLayout;
    nameLine->setSpacing(6);
    auto* name = new QLabel(tr("Quillet"), identity);
    name->setFont(scaledFont(font(), 14, QFont::DemiBold));
    auto* version = new QLabel(buildVersionText(), identity);
    version->setObjectName("version");
    version->setFont(scaledFont(font(), 11));
    setFaintText(version, 0.45);
    nameLine->addWidget(name, 0, Qt::AlignVCenter);
    nameLine->addWidget(version, 0, Qt::AlignVCenter);
    nameLine->addStretch(1);
    texts->addLayout(nameLine);

    auto* credit = new QLabel(tr("Made by the Quillet contributors"), identity);
    credit->setObjectName("credit");
    credit->setFont(scaledFont(font(), 12));
    setFaintText(credit, 0.7);
    texts->addWidget(credit);

    auto* link = new QLabel(identity);
    link->setObjectName("homepage");
    link->setFont(scaledFont(font(), 12));
    link->setTextFormat(Qt::RichText);
    link->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(kHomepage, tr("Quillet on GitHub")));
    link->setTextInteractionFlags(Qt::TextBrowserInteraction);
    link->setOpenExternalLinks(true);
    texts->addWidget(link);

    row->addLayout(texts, 1);
    return identity;
}

QString SettingsView::versionText(const char* version) {
    const QString v = version ? QString::fromUtf8(version).trimmed() : QString();
    return tr("v%1").arg(v.isEmpty() ? QStringLiteral("?") : v);
}

QString SettingsView::buildVersionText() {
#ifdef QUILLET_VERSION
    return versionText(QUILLET_VERSION);
#else
    return versionText(nullptr);
#endif
}

QPixmap SettingsView::loadedAppIcon(int side, int cornerRadius, qreal dpr) {
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull()) icon = QIcon::fromTheme(QStringLiteral(QUILLET_APP_ID));
    if (icon.isNull()) icon = QIcon::fromTheme("application-x-executable");
    QPixmap out(QSize(side, side) * dpr);
    out.setDevicePixelRatio(dpr);
    out.fill(Qt::transparent);
    if (icon.isNull()) return out;
    const QPixmap source = icon.pixmap(QSize(side, side), dpr);
    QPainter p(&out);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, side, side), cornerRadius, cornerRadius);
    p.setClipPath(clip);
    p.drawPixmap(QRectF(0, 0, side, side), source, QRectF(source.rect()));
    return out;
}

}  // namespace quillet
