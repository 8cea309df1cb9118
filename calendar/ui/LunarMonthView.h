#pragma once
// The month grid of the calendar window: in every cell the Gregorian day large and, below it
// small, the festival, solar term or lunar day. Weekends and festivals in colour, today framed,
// the selected day filled, the days of the neighbouring months dimmed. Home selects today.
#include "calendar/MonthDay.h"

#include <QCalendarWidget>
#include <QHash>

class LunarMonthView : public QCalendarWidget {
    Q_OBJECT
public:
    explicit LunarMonthView(QWidget* parent = nullptr);

    void setFestivals(const QList<Calendar::UserFestival>& festivals);
    // Off: the Gregorian days alone, painted the same way (for comparing the cost of the lunar text).
    void setLunarShown(bool shown);
    // The small text of a day's cell, as painted.
    Calendar::CellText cellTextOf(const QDate& day) const;

signals:
    void todayRequested();

protected:
    void paintCell(QPainter* painter, const QRect& rect, QDate date) const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<Calendar::UserFestival> m_festivals;
    bool m_lunar = true;
    // The texts of the page shown, worked out when it is first painted.
    mutable QHash<qint64, Calendar::CellText> m_texts;
    mutable int m_textsPage = -1;
};
