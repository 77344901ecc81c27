/*
 * Passes card creation and title lookup to the remote card client, and keeps one unsaved draft per
 * user as JSON text in the preferences. Remote results are turned into data responses by
 * ApiResponseModel. Drafts are written by saveTemporaryCard and read by getTemporaryCard, which
 * meet through the key built from the user's id. A draft that can't be read counts as no draft.
 */
#include "data/reposities/card_reposity_impl.h"

#include "core/platform/preferences_store.h"
#include "core/utils/errors.h"
#include "core/utils/logger.h"
#include "data/core/ordered_json.h"
#include "data/datasources/local/preferences_data_source.h"
#include "data/datasources/remote/api_data_source.h"
#include "data/datasources/remote/clients/card_client.h"
#include "data/models/card_model.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace {

QString temporaryCardKey(const QString &userId)
{
    return QString::fromLatin1(CardReposityImpl::temporaryCardKeyPrefix) + userId;
}

} // namespace

CardReposityImpl::CardReposityImpl(ApiDataSource &api, PreferencesDataSource &preferences)
    : api_(api), preferences_(preferences)
{
}

QCoro::Task<DataResponse<Card>> CardReposityImpl::create(Card card)
{
    ApiResult<Card> result = co_await api_.card->create(std::move(card));
    co_return ApiResponseModel<Card>::fromHttpResponse(std::move(result));
}

QCoro::Task<DataResponse<Card>> CardReposityImpl::getByTitle(QString userId, QString title)
{
    ApiResult<Card> result = co_await api_.card->getByTitle(userId, title);
    const ApiResponseModel<Card> answer = ApiResponseModel<Card>::fromHttpResponse(std::move(result));
    // A card with an empty id counts as not found.
    const bool found = answer.data && !answer.data->id.isEmpty();
    // "No card has that title" comes as a failure answer without a card: that is a
    // successful lookup without data, which still carries the service's failure.
    DataResponse<Card> response;
    // A failure without a card gives false || true, a success; a failure that does carry a card
    // stays a failure. Since success alone doesn't mean a card was found, callers have to check
    // data, and failure for the reason.
    response.success = answer.success || !found;
    response.failure = answer.failure;
    if (found)
        response.data = answer.data;
    co_return response;
}

QCoro::Task<DataResponse<Card>> CardReposityImpl::getTemporaryCard(QString userId)
{
    std::optional<QString> text;
    // Whatever the store throws is logged and answered with an empty card, so the caller can start
    // a new one.
    try {
        text = preferences_.prefs().getString(temporaryCardKey(userId));
    } catch (...) {
        Logger::error(QStringLiteral("Reading the unsaved card failed"), std::current_exception());
        co_return DataResponse<Card>::ok(Card());
    }
    if (!text)
        co_return DataResponse<Card>::ok(Card());
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8(), &parseError);
    // Text that is broken JSON, or valid JSON such as an array, is treated like a missing draft.
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        co_return DataResponse<Card>::ok(Card());
    try {
        co_return DataResponse<Card>::ok(CardModel::fromJson(document.object()));
    } catch (const FormatError &) {
        // The JSON parsed, but a value has the wrong type for a card.
        co_return DataResponse<Card>::ok(Card());
    }
}

QCoro::Task<void> CardReposityImpl::saveTemporaryCard(Card card)
{
    // A card without an author is saved under the bare prefix, where getTemporaryCard finds it for
    // an empty user id.
    const QString authorId = card.author ? card.author->id : QString();
    // Just these three fields survive in a draft. CardModel::fromJson reads them back, so the keys
    // must stay the ones it knows.
    const OrderedJsonObject draft{{QStringLiteral("author"), authorId},
                                  {QStringLiteral("title"), card.title},
                                  {QStringLiteral("content"), card.content}};
    co_await preferences_.prefs().setString(temporaryCardKey(authorId), QString::fromUtf8(draft.toJson()));
}
