// The browser pupils' server on loopback: what it serves and refuses, the join code and
// its wait, sessions, reconnecting, repeated answers, strict messages, the limit of
// sessions and a rebuild from the journal.

#include "document/document_json.h"
#include "support/scripted_messages.h"
#include "web/web_participation.h"
#include "web_test_support.h"

#include <QJsonArray>
#include <QPainter>
#include <QStandardPaths>
#include <QTcpSocket>

using namespace kapitolo;
using namespace kapitolo::test;

namespace {

struct RawReply {
    int status = 0;
    QByteArray headers;
    QByteArray body;
};

// A request written byte for byte: no client library gets to normalise the path.
RawReply rawGet(quint16 port, const QByteArray &requestLine)
{
    // The server answers in this thread: wait on signals, never block the event loop.
    QTcpSocket socket;
    QByteArray all;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { all += socket.readAll(); });
    QSignalSpy connected(&socket, &QTcpSocket::connected);
    QSignalSpy closed(&socket, &QTcpSocket::disconnected);
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!connected.wait(5000))
        return {};
    socket.write(requestLine + "\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    // The reply is complete when the server closes, or when the body of its length came.
    for (int i = 0; i < 50 && closed.isEmpty(); ++i) {
        const qsizetype end = all.indexOf("\r\n\r\n");
        if (end >= 0) {
            const QByteArray head = all.left(end).toLower();
            const qsizetype at = head.indexOf("content-length: ");
            if (at >= 0 && all.size() - end - 4 >= head.mid(at + 16).split('\r').value(0).toLongLong())
                break;
        }
        closed.wait(100);
    }
    RawReply reply;
    const qsizetype end = all.indexOf("\r\n\r\n");
    reply.headers = all.left(end);
    reply.body = all.mid(end + 4);
    const QList<QByteArray> first = reply.headers.split('\n').value(0).split(' ');
    reply.status = first.value(1).toInt();
    return reply;
}

struct Room {
    FakeClock clock;
    WebClassroom classroom{clock};
    QList<QJsonObject> journal;
    QStringList reports;
    int discarded = 0;

    explicit Room(int labels = 6)
    {
        classroom.setExercise(webMapDocument(labels), QuizOptions());
        classroom.setCode(QStringLiteral("4711"));
        // The browsers of these tests all come from one loopback address.
        WebLimits limits;
        limits.sessionsPerDevice = 0;
        limits.connections.perAddress = 0;
        classroom.setLimits(limits);
        classroom.setJournalSink([this](const QJsonObject &r, bool) { journal.append(r); });
        classroom.setReportSink([this](const QString &computer, const QString &user, const QString &text) {
            reports << computer + QLatin1Char('|') + user + QLatin1Char('|') + text.section(QStringLiteral("\r\n"), 0, 0);
        });
        classroom.setDiscardSink([this] { ++discarded; });
    }
    bool listen() { return classroom.listen(0, QHostAddress::LocalHost); }
    quint16 port() const { return classroom.port(); }
};

} // namespace

class TestWebServer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void servesOnlyItsOwnFiles_data()
    {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("type");
        QTest::newRow("page") << QByteArray("GET / HTTP/1.1") << 200 << QByteArray("text/html");
        QTest::newRow("style") << QByteArray("GET /kapitolo.css HTTP/1.1") << 200 << QByteArray("text/css");
        QTest::newRow("script") << QByteArray("GET /kapitolo.js HTTP/1.1") << 200 << QByteArray("text/javascript");
        QTest::newRow("other file") << QByteArray("GET /etc/passwd HTTP/1.1") << 404 << QByteArray();
        QTest::newRow("dot dot") << QByteArray("GET /../../../../etc/passwd HTTP/1.1") << 404 << QByteArray();
        QTest::newRow("encoded dot dot") << QByteArray("GET /%2e%2e/%2e%2e/etc/passwd HTTP/1.1") << 404
                                         << QByteArray();
        QTest::newRow("encoded slash") << QByteArray("GET /..%2f..%2fetc%2fpasswd HTTP/1.1") << 404 << QByteArray();
        QTest::newRow("behind a real file") << QByteArray("GET /kapitolo.js/../../etc/passwd HTTP/1.1") << 404
                                            << QByteArray();
        QTest::newRow("resource path") << QByteArray("GET /:/web/index.html HTTP/1.1") << 404 << QByteArray();
        QTest::newRow("unknown card") << QByteArray("GET /api/karte/AAAAAAAAAAAAAAAA/1 HTTP/1.1") << 404
                                      << QByteArray();
        QTest::newRow("post") << QByteArray("POST / HTTP/1.1") << 405 << QByteArray();
        QTest::newRow("long address") << QByteArray("GET /" + QByteArray(3000, 'a') + " HTTP/1.1") << 414
                                      << QByteArray();
    }
    void servesOnlyItsOwnFiles()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        QFETCH(QByteArray, type);
        Room room;
        QVERIFY(room.listen());
        const RawReply reply = rawGet(room.port(), request);
        QCOMPARE(reply.status, status);
        const QByteArray headers = reply.headers.toLower();
        QVERIFY(headers.contains("content-security-policy: default-src 'self'"));
        QVERIFY(headers.contains("x-content-type-options: nosniff"));
        QVERIFY(headers.contains("cache-control: no-store"));
        if (status == 200) {
            QVERIFY(headers.contains(QByteArray(QByteArray("content-type: ") + type)));
            QVERIFY(!reply.body.isEmpty());
            // Nothing is fetched from elsewhere: no address outside the server.
            QVERIFY(!reply.body.contains("http://"));
            QVERIFY(!reply.body.contains("https://"));
        } else {
            QVERIFY(!reply.body.contains("root:"));
        }
    }

    // A request far larger than the page ever sends is cut off while it arrives; the
    // page's own requests over one connection and a WebSocket's stream are not.
    void anOversizedRequestIsCutOffWhileItArrives_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<bool>("cutOff");
        QTest::newRow("a body of two megabytes")
            << QByteArray("POST /api/karte HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 2097152\r\n\r\n") << true;
        QTest::newRow("endless headers") << QByteArray("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n") << true;
        QTest::newRow("the page's requests, one after another") << QByteArray() << false;
    }

    void anOversizedRequestIsCutOffWhileItArrives()
    {
        QFETCH(QByteArray, head);
        QFETCH(bool, cutOff);
        Room room;
        room.classroom.setLimits([] {
            WebLimits limits;
            limits.connections.maxConnectionBytes = 64 * 1024;
            return limits;
        }());
        QVERIFY(room.listen());
        QTcpSocket socket;
        QByteArray replies;
        QObject::connect(&socket, &QTcpSocket::readyRead, [&] { replies += socket.readAll(); });
        QSignalSpy closed(&socket, &QTcpSocket::disconnected);
        socket.connectToHost(QHostAddress::LocalHost, room.port());
        QVERIFY(socket.waitForConnected(5000));
        const QByteArray get = "GET /kapitolo.css HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
        socket.write(head);
        // A megabyte in pieces, as a slow sender would send it.
        for (int i = 0; i < 64 && closed.isEmpty(); ++i) {
            if (head.isEmpty())
                socket.write(get);
            else
                socket.write(head.startsWith("POST") ? QByteArray(16 * 1024, 'x') : QByteArray("X-Fill: ") + QByteArray(16 * 1024, 'x') + "\r\n");
            QTRY_VERIFY(socket.bytesToWrite() == 0 || !closed.isEmpty());
            if (head.isEmpty())
                QTRY_VERIFY(replies.count("HTTP/1.1 200") == i + 1);
        }
        if (cutOff) {
            QTRY_VERIFY_WITH_TIMEOUT(!closed.isEmpty(), 5000);
            QVERIFY(!replies.contains("200"));
        } else {
            QVERIFY(closed.isEmpty());
            QCOMPARE(replies.count("HTTP/1.1 200"), 64);
        }
    }

    void aPortInUseIsRefused()
    {
        Room first;
        QVERIFY(first.listen());
        Room second;
        QVERIFY(!second.classroom.listen(first.port(), QHostAddress::LocalHost));
        QVERIFY(!second.classroom.listening());
    }

    void joinCodeAndItsWait()
    {
        Room room;
        QVERIFY(room.listen());
        Browser b(room.port());
        QVERIFY(b.waitConnected());
        for (int i = 0; i < 5; ++i) {
            b.send({{"art", "anmelden"}, {"code", "1234"}, {"name", "Lea"}, {"breite", 800}, {"hoehe", 600}});
            QCOMPARE(b.next("fehler").value("text").toString(), QStringLiteral("Der Code stimmt nicht."));
            if (i < 4)
                room.clock.advance(5000);
        }
        // Five wrong codes within a minute: even the right one waits now, a few seconds (a
        // class behind one address is not locked out for long by one pupil's typos).
        b.send({{"art", "anmelden"}, {"code", "4711"}, {"name", "Lea"}, {"breite", 800}, {"hoehe", 600}});
        QCOMPARE(b.next("fehler").value("text").toString(),
                 QStringLiteral("Zu viele falsche Codes. Bitte noch 10 Sekunden warten."));
        room.clock.advance(9000);
        b.send({{"art", "anmelden"}, {"code", "4711"}, {"name", "Lea"}, {"breite", 800}, {"hoehe", 600}});
        QCOMPARE(b.next("fehler").value("text").toString(),
                 QStringLiteral("Zu viele falsche Codes. Bitte noch 1 Sekunden warten."));
        room.clock.advance(1000);
        QVERIFY(!b.join(QStringLiteral("4711"), QStringLiteral("Lea")).isEmpty());
        QCOMPARE(room.classroom.sessionCount(), 1);

        // Wrong codes spread over more than a minute never add up to a wait.
        Browser c(room.port());
        QVERIFY(c.waitConnected());
        for (int i = 0; i < 8; ++i) {
            c.send({{"art", "anmelden"}, {"code", "0000"}, {"name", "Tom"}, {"breite", 800}, {"hoehe", 600}});
            QCOMPARE(c.next("fehler").value("text").toString(), QStringLiteral("Der Code stimmt nicht."));
            room.clock.advance(16000);
        }
    }

    void aSessionIsTheQuizOfOnePupil()
    {
        Room room;
        QVERIFY(room.listen());
        Browser b(room.port());
        QVERIFY(b.waitConnected());
        const QJsonObject state = b.join(QStringLiteral("4711"), QStringLiteral("Jörg"));
        QCOMPARE(state.value("kacheln").toArray().size(), 6);
        QCOMPARE(state.value("status").toObject().value("offen").toString(), QStringLiteral("6"));
        WebPupil *pupil = room.classroom.session(b.token);
        QVERIFY(pupil);
        QCOMPARE(room.reports.value(0), QStringLiteral("Browser 127.0.0.1|Jörg|TN-INIT"));

        // Nothing in what the browser gets tells a tile's place: no positions, no covered
        // captions beyond the tiles', no object numbers.
        const QByteArray wire = QJsonDocument(state).toJson(QJsonDocument::Compact);
        QVERIFY(!wire.contains("hitBox") && !wire.contains("\"Kx\"") && !wire.contains("ziel"));
        for (const QJsonValue &t : state.value("kacheln").toArray())
            QVERIFY(t.toObject().keys() == (QStringList{"id", "text"}));

        // The card the page loads is the session's, and only by its own key.
        const QString url = state.value("karte").toObject().value("url").toString();
        const RawReply card = rawGet(room.port(), "GET " + url.toLatin1() + " HTTP/1.1");
        QCOMPARE(card.status, 200);
        QVERIFY(card.headers.toLower().contains("content-type: image/jpeg"));
        QCOMPARE(card.body, pupil->cardImage());
        QVERIFY(!url.contains(b.token));

        const QString a = tileOf(state, QStringLiteral("Ort A"));
        QCOMPARE(b.drop(1, a, onto(objectNamed(*pupil, QStringLiteral("Ort B")))).value("urteil").toString(),
                 QStringLiteral("falsch"));
        QCOMPARE(b.drop(2, a, RectD{0.99, 0.99, 1.5, 1.2}).value("urteil").toString(), QStringLiteral("daneben"));
        QCOMPARE(b.drop(3, a, onto(objectNamed(*pupil, QStringLiteral("Ort A")))).value("urteil").toString(),
                 QStringLiteral("richtig"));
        QCOMPARE(b.drop(4, a, onto(objectNamed(*pupil, QStringLiteral("Ort B")))).value("urteil").toString(),
                 QStringLiteral("ungueltig")); // that tile is placed already
        QCOMPARE(pupil->engine().score().correctCount, 1);
        QCOMPARE(pupil->engine().score().failedCount, 1);
        QCOMPARE(room.reports.filter(QStringLiteral("TN-AKTION")).size(), 2);

        // The right answer changed one place: the card stays, and the page gets that part.
        QJsonObject after;
        for (QJsonObject m = b.next(QStringLiteral("zustand")); !m.isEmpty(); m = b.next(QStringLiteral("zustand"), 200))
            after = m;
        const QJsonObject card2 = after.value("karte").toObject();
        QCOMPARE(card2.value("url").toString(), url);
        const QJsonArray patches = card2.value("flicken").toArray();
        QCOMPARE(patches.size(), 1);
        const RawReply patch = rawGet(room.port(), "GET " + patches.at(0).toObject().value("url").toString().toLatin1() + " HTTP/1.1");
        QCOMPARE(patch.status, 200);
        QCOMPARE(patch.body, pupil->cardPatches().last().jpeg);
        // A new size sends the whole card again; the old card and its parts are gone.
        b.send({{"art", "groesse"}, {"breite", 500}, {"hoehe", 400}});
        const QString url3 = b.next(QStringLiteral("zustand")).value("karte").toObject().value("url").toString();
        QVERIFY(url3 != url);
        QCOMPARE(rawGet(room.port(), "GET " + url.toLatin1() + " HTTP/1.1").status, 404);
        QCOMPARE(rawGet(room.port(), "GET " + patches.at(0).toObject().value("url").toString().toLatin1() + " HTTP/1.1").status, 404);
        QCOMPARE(rawGet(room.port(), "GET " + url3.toLatin1() + " HTTP/1.1").status, 200);
    }

    // Only our own page may open the WebSocket: a browser names the page it comes from.
    void aWebSocketFromAnotherPageIsRefused_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("no page named (not a browser)") << QString() << true;
        QTest::newRow("our own page") << QStringLiteral("http://127.0.0.1:%1") << true;
        QTest::newRow("our page with a path") << QStringLiteral("http://127.0.0.1:%1/") << true;
        QTest::newRow("another site") << QStringLiteral("http://quiz.example") << false;
        QTest::newRow("another port of the computer") << QStringLiteral("http://127.0.0.1:1") << false;
        QTest::newRow("another scheme") << QStringLiteral("https://127.0.0.1:%1") << false;
        QTest::newRow("a file") << QStringLiteral("null") << false;
    }

    void aWebSocketFromAnotherPageIsRefused()
    {
        QFETCH(QString, origin);
        QFETCH(bool, accepted);
        Room room;
        QVERIFY(room.listen());
        QWebSocket socket(origin.contains(QLatin1String("%1")) ? origin.arg(room.port()) : origin);
        QList<QJsonObject> received;
        QObject::connect(&socket, &QWebSocket::textMessageReceived,
                         [&](const QString &text) { received.append(QJsonDocument::fromJson(text.toUtf8()).object()); });
        QSignalSpy closed(&socket, &QWebSocket::disconnected);
        QSignalSpy connected(&socket, &QWebSocket::connected);
        socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(room.port())));
        QVERIFY(connected.wait(5000));
        socket.sendTextMessage(QStringLiteral(R"({"art":"anmelden","code":"4711","name":"Eva","breite":800,"hoehe":600})"));
        QTRY_VERIFY_WITH_TIMEOUT(!received.isEmpty() || !closed.isEmpty(), 5000);
        QCOMPARE(closed.isEmpty(), accepted);
        QCOMPARE(room.classroom.sessionCount(), accepted ? 1 : 0);
    }

    // After each answer the page shows the card it had with the parts it got laid over
    // it: that must look as the whole card drawn afresh, also where boxes of close places
    // overlap and with every way of marking an answer.
    void thePatchedCardIsTheWholeCard_data()
    {
        QTest::addColumn<QuizOptions>("options");
        QuizOptions plain;
        QTest::newRow("uncovered") << plain;
        QuizOptions cross = plain;
        cross.onFailed = 1;
        QTest::newRow("red cross after a failed attempt") << cross;
        QuizOptions tick = plain;
        tick.onCorrect = 1;
        QTest::newRow("tick") << tick;
        QuizOptions atEnd = plain;
        atEnd.feedbackAtEnd = 1;
        QTest::newRow("verdicts at the end") << atEnd;
        QuizOptions oneText = plain;
        oneText.queryMode = 1;
        QTest::newRow("one tile at a time") << oneText;
        QuizOptions onePlace = plain;
        onePlace.queryMode = 2;
        QTest::newRow("one place at a time") << onePlace;
    }

    void thePatchedCardIsTheWholeCard()
    {
        QFETCH(QuizOptions, options);
        // Eight places, four of them close enough for their badges and captions to overlap.
        TopicDocument doc = webMapDocument(8);
        for (int i = 0; i < 4; ++i) {
            doc.objects[i].Kx = doc.objects[i].Sx = 0.40 + 0.03 * i;
            doc.objects[i].Ky = doc.objects[i].Sy = 0.40 + 0.02 * (i % 2);
        }
        FakeClock clock;
        WebPupil::Identity id;
        id.key = QString(30, QLatin1Char('K'));
        id.seed = 99;
        // The one the page gets; the other draws the whole card every time.
        WebPupil patched(doc, options, id, clock, nullptr);
        WebPupil whole(doc, options, id, clock, nullptr);
        for (WebPupil *p : {&patched, &whole}) {
            QVERIFY(p->start());
            p->setViewSize(QSize(800, 600));
            p->renderCard();
        }
        int step = 0;
        int patchesSeen = 0;
        while (patched.running() && step < 40) {
            const QuizEngine &engine = patched.engine();
            int pair = -1;
            for (int k = 0; k < engine.run().quizList.size() && pair < 0; ++k)
                if (patched.isTileVisible(k))
                    pair = k;
            QVERIFY(pair >= 0);
            // Every third answer wrong: onto another open place, as the hit test allows.
            const int own = engine.run().quizList.at(pair).tileObject;
            int target = own;
            if (step % 3 == 0 || patched.document().objects.at(own).coverState != csOpenQuestion)
                for (int i = 0; i < patched.document().objects.size(); ++i)
                    if (i != own && patched.document().objects.at(i).coverState == csOpenQuestion) {
                        target = i;
                        break;
                    }
            QCOMPARE(patched.evaluate(pair, target), whole.evaluate(pair, target));
            // The teacher's timer: it also ends a quiz whose verdicts come at the end.
            patched.tick();
            whole.tick();
            patched.renderCard();
            whole.redrawCard();
            whole.renderCard();
            ++step;
            if (patched.finished())
                break;
            QCOMPARE(patched.cardSize(), whole.cardSize());
            QImage shown = QImage::fromData(patched.cardImage(), "JPEG").convertToFormat(QImage::Format_RGB32);
            QPainter painter(&shown);
            for (const WebPupil::CardPatch &part : patched.cardPatches()) {
                QVERIFY(part.rect.width() * part.rect.height() * 4 < shown.width() * shown.height());
                painter.drawImage(part.rect.topLeft(), QImage::fromData(part.jpeg, "JPEG"));
            }
            painter.end();
            patchesSeen = qMax(patchesSeen, int(patched.cardPatches().size()));
            const QImage fresh = QImage::fromData(whole.cardImage(), "JPEG").convertToFormat(QImage::Format_RGB32);
            QCOMPARE(shown.size(), fresh.size());
            // Block by block, as far apart as two encodings of the same picture may be.
            for (int by = 0; by < shown.height(); by += 16)
                for (int bx = 0; bx < shown.width(); bx += 16) {
                    qint64 sum = 0, n = 0;
                    for (int y = by; y < qMin(by + 16, shown.height()); ++y)
                        for (int x = bx; x < qMin(bx + 16, shown.width()); ++x, ++n) {
                            const QRgb a = shown.pixel(x, y), b = fresh.pixel(x, y);
                            sum += qAbs(qRed(a) - qRed(b)) + qAbs(qGreen(a) - qGreen(b)) + qAbs(qBlue(a) - qBlue(b));
                        }
                    if (sum > n * 3 * 4)
                        QFAIL(qPrintable(QStringLiteral("answer %1: the block at %2,%3 differs (%4 per channel)")
                                             .arg(step).arg(bx).arg(by).arg(double(sum) / n / 3)));
                }
        }
        QVERIFY(patched.finished() || !patched.running());
        // Where an answer changes only its place, the page got parts, not whole cards.
        if (options.queryMode != 2)
            QVERIFY(patchesSeen > 0);
    }

    // Keyboard play: a tile goes to the target whose number the pupil typed, as on the
    // desktop; the numbers are the ones the card shows.
    void aTileGoesToTheTypedNumber()
    {
        Room room;
        QVERIFY(room.listen());
        Browser b(room.port());
        QVERIFY(b.waitConnected());
        const QJsonObject state = b.join(QStringLiteral("4711"), QStringLiteral("Tim"));
        WebPupil *pupil = room.classroom.session(b.token);
        const QString a = tileOf(state, QStringLiteral("Ort A"));
        auto number = [&](const QString &caption) {
            const DocObject &o = objectNamed(*pupil, caption);
            return pupil->document().displayNumberText(o);
        };
        auto typed = [&](qint64 seq, const QString &text) {
            b.send({{"art", "nummer"}, {"seq", seq}, {"kachel", a}, {"nummer", text}});
            return b.next("urteil").value("urteil").toString();
        };
        QCOMPARE(typed(1, QStringLiteral("99")), QStringLiteral("daneben"));
        QCOMPARE(typed(2, number(QStringLiteral("Ort B"))), QStringLiteral("falsch"));
        QCOMPARE(typed(3, number(QStringLiteral("Ort A"))), QStringLiteral("richtig"));
        QCOMPARE(pupil->engine().score().correctCount, 1);
        QCOMPARE(pupil->engine().score().failedCount, 1);
    }

    void reconnectAndRepeatedSequenceNumbers()
    {
        Room room;
        QVERIFY(room.listen());
        auto first = std::make_unique<Browser>(room.port());
        QVERIFY(first->waitConnected());
        const QJsonObject state = first->join(QStringLiteral("4711"), QStringLiteral("Ali"));
        WebPupil *pupil = room.classroom.session(first->token);
        const QString token = first->token;
        const QString a = tileOf(state, QStringLiteral("Ort A"));
        QCOMPARE(first->drop(1, a, onto(objectNamed(*pupil, QStringLiteral("Ort C")))).value("urteil").toString(),
                 QStringLiteral("falsch"));
        first.reset(); // the tablet went to sleep

        for (int round = 0; round < 2; ++round) { // a second reconnect works as well as the first
            Browser again(room.port());
            QVERIFY(again.waitConnected());
            again.send({{"art", "wieder"}, {"token", token}, {"breite", 390}, {"hoehe", 600}});
            QCOMPARE(again.next("angemeldet").value("token").toString(), token);
            const QJsonObject back = again.next("zustand");
            QCOMPARE(back.value("status").toObject().value("fehlversuche").toString(), QStringLiteral("1"));
            QCOMPARE(back.value("kacheln").toArray().size(), 6);
            QVERIFY(pupil->cardSize().width() <= 390);
            // The drop sent before the connection broke comes again: its first verdict,
            // counted once, even where it would now be right.
            const QJsonObject repeated = again.drop(1, a, onto(objectNamed(*pupil, QStringLiteral("Ort A"))));
            QCOMPARE(repeated.value("urteil").toString(), QStringLiteral("falsch"));
            QVERIFY(repeated.value("wiederholt").toBool());
            QCOMPARE(pupil->engine().score().failedCount, 1);
            QCOMPARE(pupil->engine().score().correctCount, 0);
        }
        QCOMPARE(room.reports.filter(QStringLiteral("TN-AKTION")).size(), 1);

        Browser stranger(room.port());
        QVERIFY(stranger.waitConnected());
        stranger.send({{"art", "wieder"}, {"token", "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX"}, {"breite", 800}, {"hoehe", 600}});
        QVERIFY(!stranger.next("unbekannt").isEmpty());
    }

    void aSessionActsOnlyForItself()
    {
        Room room;
        QVERIFY(room.listen());
        Browser anna(room.port()), ben(room.port());
        QVERIFY(anna.waitConnected() && ben.waitConnected());
        const QJsonObject annas = anna.join(QStringLiteral("4711"), QStringLiteral("Anna"));
        ben.join(QStringLiteral("4711"), QStringLiteral("Ben"));
        WebPupil *annaPupil = room.classroom.session(anna.token);
        const QString annasTile = tileOf(annas, QStringLiteral("Ort A"));
        QCOMPARE(ben.drop(1, annasTile, onto(objectNamed(*annaPupil, QStringLiteral("Ort A")))).value("urteil").toString(),
                 QStringLiteral("ungueltig"));
        QCOMPARE(annaPupil->engine().score().correctCount, 0);
        QCOMPARE(room.classroom.session(ben.token)->engine().score().correctCount, 0);
    }

    void malformedMessagesAreDroppedAndCounted_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("joined");
        QTest::newRow("not JSON") << QStringLiteral("{art: ablegen") << true;
        QTest::newRow("array") << QStringLiteral("[1,2]") << true;
        QTest::newRow("unknown kind") << QStringLiteral(R"({"art":"loeschen"})") << true;
        QTest::newRow("extra key") << QStringLiteral(
            R"({"art":"ablegen","seq":5,"kachel":"AAAA","x0":0.1,"y0":0.1,"x1":0.2,"y1":0.2,"admin":true})") << true;
        QTest::newRow("missing key") << QStringLiteral(R"({"art":"ablegen","seq":5,"kachel":"AAAA","x0":0.1})") << true;
        QTest::newRow("seq as text") << QStringLiteral(R"({"art":"antwort","seq":"5","kachel":"AAAA"})") << true;
        QTest::newRow("seq zero") << QStringLiteral(R"({"art":"antwort","seq":0,"kachel":"AAAA"})") << true;
        QTest::newRow("seq fraction") << QStringLiteral(R"({"art":"antwort","seq":1.5,"kachel":"AAAA"})") << true;
        QTest::newRow("rectangle upside down") << QStringLiteral(
            R"({"art":"ablegen","seq":5,"kachel":"AAAA","x0":0.3,"y0":0.1,"x1":0.2,"y1":0.2})") << true;
        QTest::newRow("rectangle far away") << QStringLiteral(
            R"({"art":"ablegen","seq":5,"kachel":"AAAA","x0":1e300,"y0":0.1,"x1":2e300,"y1":0.2})") << true;
        QTest::newRow("tile id with a path") << QStringLiteral(R"({"art":"antwort","seq":5,"kachel":"../x"})") << true;
        QTest::newRow("name too long") << QStringLiteral(R"({"art":"name","name":"%1"})").arg(QString(31, u'x'))
                                       << true;
        QTest::newRow("control character") << QStringLiteral(R"({"art":"name","name":"a\u0007b"})") << true;
        QTest::newRow("answer before joining") << QStringLiteral(R"({"art":"antwort","seq":5,"kachel":"AAAA"})")
                                               << false;
        QTest::newRow("size before joining") << QStringLiteral(R"({"art":"groesse","breite":800,"hoehe":600})")
                                             << false;
    }
    void malformedMessagesAreDroppedAndCounted()
    {
        QFETCH(QString, text);
        QFETCH(bool, joined);
        Room room;
        QVERIFY(room.listen());
        Browser b(room.port());
        QVERIFY(b.waitConnected());
        if (joined)
            b.join(QStringLiteral("4711"), QStringLiteral("Eva"));
        const int reportsBefore = int(room.reports.size());
        b.socket.sendTextMessage(text);
        // The next good message is answered: the bad one was handled (dropped) before it.
        b.send({{"art", "name"}, {"name", "Eva"}});
        QVERIFY(!b.next("namenshinweis").isEmpty());
        QCOMPARE(room.discarded, 1);
        QCOMPARE(room.classroom.discarded(), 1);
        QCOMPARE(int(room.reports.size()), reportsBefore);
        QVERIFY(std::none_of(b.received.cbegin(), b.received.cend(),
                             [](const QJsonObject &m) { return m.value("art") == QLatin1String("urteil"); }));
    }

    void aMessageBeyondTheLimitEndsTheConnectionOnly()
    {
        Room room;
        QVERIFY(room.listen());
        Browser b(room.port());
        QVERIFY(b.waitConnected());
        QSignalSpy closed(&b.socket, &QWebSocket::disconnected);
        b.socket.sendTextMessage(QString(room.classroom.limits().maxMessageBytes + 10, u'x'));
        QVERIFY(closed.wait(5000));
        Browser next(room.port());
        QVERIFY(next.waitConnected());
        QVERIFY(!next.join(QStringLiteral("4711"), QStringLiteral("Ida")).isEmpty());
    }

    // A name loses what no reader can see or what turns text around, and keeps the rest.
    void namesAreCleaned_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("blanks around") << QStringLiteral("  Lena  ") << QStringLiteral("Lena");
        QTest::newRow("runs of blanks") << QStringLiteral("Anna \u00A0 Lena") << QStringLiteral("Anna Lena");
        QTest::newRow("bidi override") << QStringLiteral("\u202Eevil") << QStringLiteral("evil");
        QTest::newRow("isolates and marks") << QStringLiteral("\u2066Ben\u2069\u200E") << QStringLiteral("Ben");
        QTest::newRow("line and paragraph separators") << QStringLiteral("Max\u2028\u2029Muster")
                                                       << QStringLiteral("MaxMuster");
        QTest::newRow("zero width") << QStringLiteral("Jo\u200Bnas") << QStringLiteral("Jonas");
        QTest::newRow("control character") << QStringLiteral("a\u0007b") << QStringLiteral("ab");
        QTest::newRow("letters beyond Windows-1252 stay") << QStringLiteral("Şule") << QStringLiteral("Şule");
        QTest::newRow("a character outside the BMP stays") << QStringLiteral("Tom \U0001F600")
                                                           << QStringLiteral("Tom \U0001F600");
        QTest::newRow("half a character goes") << QString(QChar(0xD800)) + QStringLiteral("Tim")
                                               << QStringLiteral("Tim");
        QTest::newRow("a digit is enough") << QStringLiteral("7") << QStringLiteral("7");
        QTest::newRow("only punctuation") << QStringLiteral("--- ...") << QString();
        QTest::newRow("only format characters") << QStringLiteral("\u200B\u202E") << QString();
        QTest::newRow("empty") << QString() << QString();
    }
    void namesAreCleaned()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QCOMPARE(cleanPupilName(typed), kept);
    }

    // The page that opens the WebSocket must be ours: this computer by a name or address
    // of its own, and the server's port. What the request's Host says does not count.
    void theOriginMustNameThisComputer_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("computer name") << "http://lehrer:8080" << true;
        QTest::newRow("computer name, other case") << "http://LEHRER:8080" << true;
        QTest::newRow("local name") << "http://lehrer.local:8080" << true;
        QTest::newRow("own address") << "http://192.168.1.10:8080" << true;
        QTest::newRow("localhost") << "http://localhost:8080" << true;
        QTest::newRow("loopback") << "http://127.0.0.1:8080" << true;
        QTest::newRow("other port") << "http://lehrer:8081" << false;
        QTest::newRow("no port is 80") << "http://lehrer" << false;
        QTest::newRow("https") << "https://lehrer:8080" << false;
        QTest::newRow("a rebound name") << "http://evil.example:8080" << false;
        QTest::newRow("a name ending like ours") << "http://lehrer.evil.example:8080" << false;
        QTest::newRow("user info") << "http://lehrer:8080@evil.example" << false;
        QTest::newRow("another address") << "http://192.168.1.11:8080" << false;
        QTest::newRow("a file") << "null" << false;
        QTest::newRow("nothing") << "" << false;
    }
    void theOriginMustNameThisComputer()
    {
        QFETCH(QString, origin);
        QFETCH(bool, allowed);
        const QStringList own{QStringLiteral("lehrer"), QStringLiteral("lehrer.local"), QStringLiteral("192.168.1.10"),
                              QStringLiteral("localhost"), QStringLiteral("127.0.0.1")};
        QCOMPARE(originAllowed(origin, own, 8080), allowed);
    }

    void theNameNoteShowsWhatTheBestListKeeps_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("note");
        QTest::newRow("plain") << QStringLiteral("Jörg Müller")
                               << QStringLiteral("Bitte Name für Protokoll und Bestenliste eingeben.");
        QTest::newRow("beyond Windows-1252") << QStringLiteral("Łukasz")
                                             << QStringLiteral("In der Bestenliste steht: Lukasz");
    }
    void theNameNoteShowsWhatTheBestListKeeps()
    {
        QFETCH(QString, name);
        QFETCH(QString, note);
        Room room;
        QVERIFY(room.listen());
        Browser b(room.port());
        QVERIFY(b.waitConnected());
        b.send({{"art", "name"}, {"name", name}});
        QCOMPARE(b.next("namenshinweis").value("text").toString(), note);
    }

    void atMostOneHundredSessions()
    {
        Room room(2);
        QVERIFY(room.listen());
        QCOMPARE(room.classroom.limits().maxSessions, 100);
        std::vector<std::unique_ptr<Browser>> browsers;
        for (int i = 0; i < 100; ++i) {
            browsers.push_back(std::make_unique<Browser>(room.port()));
            QVERIFY(browsers.back()->waitConnected());
            browsers.back()->send({{"art", "anmelden"}, {"code", "4711"}, {"name", QStringLiteral("P%1").arg(i)},
                                   {"breite", 200}, {"hoehe", 200}});
        }
        for (auto &b : browsers) {
            b->token = b->next("angemeldet").value("token").toString();
            QVERIFY(!b->token.isEmpty());
        }
        QCOMPARE(room.classroom.sessionCount(), 100);
        Browser late(room.port());
        QVERIFY(late.waitConnected());
        late.send({{"art", "anmelden"}, {"code", "4711"}, {"name", "Zoe"}, {"breite", 800}, {"hoehe", 600}});
        QCOMPARE(late.next("voll").value("text").toString(),
                 QStringLiteral("Diese Übung ist voll: Es können höchstens 100 Teilnehmer im Browser mitmachen. "
                                "Bitte wende dich an deine Lehrkraft."));
        QCOMPARE(room.classroom.sessionCount(), 100);
        // A pupil already in comes back nevertheless.
        Browser back(room.port());
        QVERIFY(back.waitConnected());
        back.send({{"art", "wieder"}, {"token", browsers.front()->token}, {"breite", 800}, {"hoehe", 600}});
        QVERIFY(!back.next("angemeldet").isEmpty());
    }

    void singleQuestionsAreTapped()
    {
        TopicDocument questions;
        QString error;
        const QByteArray source = "{\"titel\": \"Einmaleins\", \"DokTyp\": 2, \"fragentext\": "
                                  "\"Wie viel ist 3 mal 4?//12\\nWie viel ist 5 mal 6?//30\\nWie viel ist 7 mal 8?//56\"}";
        QVERIFY(documentFromJson(source, QString(), questions, &error));
        Room room;
        room.classroom.setExercise(questions, QuizOptions());
        QVERIFY(room.listen());
        Browser b(room.port());
        QVERIFY(b.waitConnected());
        QJsonObject state = b.join(QStringLiteral("4711"), QStringLiteral("Ute"));
        QVERIFY2(!state.isEmpty(), qPrintable(b.received.isEmpty() ? QString() : b.received.last().value("text").toString()));
        QVERIFY(state.value("einzelfragen").toBool());
        QCOMPARE(state.value("frage").toString(), QStringLiteral("1. Frage"));
        const QHash<QString, QString> answers{{QStringLiteral("Wie viel ist 3 mal 4?"), QStringLiteral("12")},
                                              {QStringLiteral("Wie viel ist 5 mal 6?"), QStringLiteral("30")},
                                              {QStringLiteral("Wie viel ist 7 mal 8?"), QStringLiteral("56")}};
        // The first question wrongly, a double tap of the right one counts once.
        const QString question = state.value("fragetext").toString();
        QVERIFY(answers.contains(question));
        QString wrong;
        for (const QJsonValue &t : state.value("kacheln").toArray())
            if (t.toObject().value("text").toString() != answers.value(question))
                wrong = t.toObject().value("id").toString();
        QVERIFY(!wrong.isEmpty());
        // The state after an answer: the next question, or the result. A state sent again
        // for the same question (the second tap) is passed over.
        auto nextQuestion = [&b](const QJsonObject &before) {
            QJsonObject s;
            do
                s = b.next("zustand");
            while (!s.isEmpty() && !s.contains("ergebnis") && s.value("frage") == before.value("frage"));
            return s;
        };
        b.send({{"art", "antwort"}, {"seq", 1}, {"kachel", wrong}});
        QCOMPARE(b.next("urteil").value("urteil").toString(), QStringLiteral("falsch"));
        state = nextQuestion(state);
        qint64 seq = 2;
        for (int round = 0; round < 10 && !state.isEmpty() && !state.contains("ergebnis"); ++round) {
            const QString id = tileOf(state, answers.value(state.value("fragetext").toString()));
            QVERIFY(!id.isEmpty());
            b.send({{"art", "antwort"}, {"seq", seq}, {"kachel", id}});
            b.send({{"art", "antwort"}, {"seq", seq}, {"kachel", id}});
            QCOMPARE(b.next("urteil").value("urteil").toString(), QStringLiteral("richtig"));
            QVERIFY(b.next("urteil").value("wiederholt").toBool());
            state = nextQuestion(state);
            ++seq;
        }
        const QJsonObject result = state.value("ergebnis").toObject();
        QCOMPARE(result.value("richtig").toString(), QStringLiteral("3  von  3"));
        QCOMPARE(result.value("fehlversuche").toString(), QStringLiteral("1"));
        QCOMPARE(result.value("note").toInt(), 2);
    }

    void teacherSettingsAreChecked_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("problem");
        const QString badPort = QStringLiteral("Der Port muss eine Zahl von 1 bis 65535 sein.");
        const QString badCode = QStringLiteral("Der feste Code muss aus 4 bis 8 Ziffern bestehen oder leer bleiben "
                                               "(dann gilt für jede Übung ein neuer Code).");
        QTest::newRow("defaults") << QStringLiteral("8080") << QString() << QString();
        QTest::newRow("fixed code of 4") << QStringLiteral("8080") << QStringLiteral("0815") << QString();
        QTest::newRow("fixed code of 8") << QStringLiteral("1") << QStringLiteral("12345678") << QString();
        QTest::newRow("highest port") << QStringLiteral("65535") << QString() << QString();
        QTest::newRow("port 0") << QStringLiteral("0") << QString() << badPort;
        QTest::newRow("port too high") << QStringLiteral("65536") << QString() << badPort;
        QTest::newRow("port not a number") << QStringLiteral("80a") << QString() << badPort;
        QTest::newRow("code of 3") << QStringLiteral("8080") << QStringLiteral("123") << badCode;
        QTest::newRow("code of 9") << QStringLiteral("8080") << QStringLiteral("123456789") << badCode;
        QTest::newRow("code with a letter") << QStringLiteral("8080") << QStringLiteral("12a4") << badCode;
    }
    void teacherSettingsAreChecked()
    {
        QFETCH(QString, port);
        QFETCH(QString, code);
        QFETCH(QString, problem);
        QCOMPARE(webSettingsProblem(port, code), problem);
    }

    void randomCodesHaveFourDigits()
    {
        QSet<QString> seen;
        for (int i = 0; i < 200; ++i) {
            const QString code = WebClassroom::randomCode();
            QVERIFY(WebClassroom::isValidCode(code));
            QCOMPARE(code.size(), 4);
            seen.insert(code);
        }
        QVERIFY(seen.size() > 150); // not one code for every exercise
    }

    void theQrCodeHasItsFinderPatternsAndQuietZone()
    {
        const int scale = 3;
        const QImage qr = qrCodeImage(QStringLiteral("http://192.168.1.20:8080/"), scale);
        QVERIFY(!qr.isNull());
        QCOMPARE(qr.width(), qr.height());
        QCOMPARE(qr.width() % scale, 0);
        const int modules = qr.width() / scale;
        auto dark = [&](int mx, int my) { return qGray(qr.pixel(mx * scale + 1, my * scale + 1)) < 128; };
        for (int m = 0; m < modules; ++m) // the quiet zone of four modules is white
            for (int q = 0; q < 4; ++q)
                QVERIFY(!dark(m, q) && !dark(q, m) && !dark(m, modules - 1 - q) && !dark(modules - 1 - q, m));
        // The three finder patterns: a dark ring of 7 modules, a light ring, a dark 3 x 3 core.
        for (const QPoint corner : {QPoint(4, 4), QPoint(modules - 11, 4), QPoint(4, modules - 11)}) {
            for (int i = 0; i < 7; ++i) {
                QVERIFY(dark(corner.x() + i, corner.y()) && dark(corner.x() + i, corner.y() + 6));
                QVERIFY(dark(corner.x(), corner.y() + i) && dark(corner.x() + 6, corner.y() + i));
            }
            QVERIFY(!dark(corner.x() + 1, corner.y() + 1) && !dark(corner.x() + 5, corner.y() + 5));
            QVERIFY(dark(corner.x() + 3, corner.y() + 3));
        }
    }

    void theJournalRebuildsEverySession()
    {
        Room room;
        QVERIFY(room.listen());
        Browser b(room.port());
        QVERIFY(b.waitConnected());
        const QJsonObject state = b.join(QStringLiteral("4711"), QStringLiteral("Mia"));
        WebPupil *pupil = room.classroom.session(b.token);
        QCOMPARE(b.drop(1, tileOf(state, QStringLiteral("Ort B")), onto(objectNamed(*pupil, QStringLiteral("Ort C"))))
                     .value("urteil").toString(), QStringLiteral("falsch"));
        room.clock.advance(4000);
        QCOMPARE(b.drop(2, tileOf(state, QStringLiteral("Ort B")), onto(objectNamed(*pupil, QStringLiteral("Ort B"))))
                     .value("urteil").toString(), QStringLiteral("richtig"));
        room.clock.advance(3000);
        QCOMPARE(b.drop(3, tileOf(state, QStringLiteral("Ort C")), RectD{0.99, 0.99, 1.4, 1.2}).value("urteil").toString(),
                 QStringLiteral("daneben"));
        const QuizScore before = pupil->engine().score();
        const QList<QuizPair> list = pupil->engine().run().quizList;

        // The teacher's computer went down; a new program takes the journal up again.
        Room restarted;
        restarted.clock.advance(27000); // 20 s after the last answer
        QVERIFY(restarted.classroom.restore(room.journal));
        QVERIFY(restarted.reports.isEmpty()); // the board has those reports from the journal already
        WebPupil *rebuilt = restarted.classroom.session(b.token);
        QVERIFY(rebuilt);
        QCOMPARE(rebuilt->engine().run().quizList, list);
        QCOMPARE(rebuilt->engine().score().correctCount, before.correctCount);
        QCOMPARE(rebuilt->engine().score().failedCount, before.failedCount);
        QCOMPARE(rebuilt->engine().score().openCount, before.openCount);
        QCOMPARE(rebuilt->identity().name, QStringLiteral("Mia"));
        // Its clock went on meanwhile: the time the pupil has had is the time since joining.
        rebuilt->tick();
        QVERIFY(qAbs(qint64(rebuilt->elapsedMs()) - 27000) <= 1);

        QVERIFY(restarted.listen());
        Browser again(restarted.port());
        QVERIFY(again.waitConnected());
        again.send({{"art", "wieder"}, {"token", b.token}, {"breite", 800}, {"hoehe", 600}});
        QVERIFY(!again.next("angemeldet").isEmpty());
        const QJsonObject back = again.next("zustand");
        QCOMPARE(back.value("kacheln").toArray().size(), 5);
        const QJsonObject repeated = again.drop(2, QStringLiteral("AAAA"), RectD{0.1, 0.1, 0.2, 0.2});
        QCOMPARE(repeated.value("urteil").toString(), QStringLiteral("richtig"));
        QCOMPARE(rebuilt->engine().score().correctCount, 1);
    }
};

QTEST_MAIN(TestWebServer)
#include "tst_web_server.moc"
