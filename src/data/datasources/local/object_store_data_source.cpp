/*
 * Shares ownership of the store and throws on a null pointer, so store_ can be dereferenced
 * unchecked.
 */
#include "data/datasources/local/object_store_data_source.h"

#include "core/utils/errors.h"

ObjectStoreDataSource::ObjectStoreDataSource(std::shared_ptr<ObjectStore> store) : store_(std::move(store))
{
    if (!store_)
        throw StoreError(QStringLiteral("The object store is not open"));
}
